# zpk_check_parts(DIR PART...): every folder under DIR is one of the listed
# parts and has its own CMakeLists.txt, so that no folder is left out of the
# build without a word.
function(zpk_check_parts dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${dir} ${dir}/*)
  foreach(child ${children})
    if(NOT IS_DIRECTORY ${dir}/${child})
      continue()
    endif()
    if(NOT child IN_LIST ARGN)
      message(FATAL_ERROR "${dir}/${child}: a folder that the build does not list; add it to ${dir}/CMakeLists.txt")
    endif()
  endforeach()
  foreach(part ${ARGN})
    if(NOT EXISTS ${dir}/${part}/CMakeLists.txt)
      message(FATAL_ERROR "${dir}/${part} has no CMakeLists.txt")
    endif()
  endforeach()
endfunction()
