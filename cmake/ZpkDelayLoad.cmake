# zpk_delay_load(NAME): a link target zpk_delay_<NAME> that imports the
# system DLL NAME on first use instead of at start-up, from the functions
# listed in cmake/delayload/<NAME>.def.
#
# Why: at start-up the loader looks for a program's imports in the program's
# own folder before the system folder, except for the few "known" system
# DLLs; a setup runs from a downloads folder, where a DLL of that name may
# have been planted. Loaded at first use, the DLL is looked for only where
# WinMain's SetDefaultDllDirectories allows: the system folder. (The linker
# flag that asks the loader for the same, DependentLoadFlags, is not
# available in GNU ld.)
function(zpk_delay_load name)
  set(def ${PROJECT_SOURCE_DIR}/cmake/delayload/${name}.def)
  set(lib ${CMAKE_BINARY_DIR}/delayload/libzpk_delay_${name}.a)
  add_custom_command(
    OUTPUT ${lib}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/delayload
    COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --output-delaylib ${lib}
    DEPENDS ${def}
    VERBATIM)
  add_custom_target(zpk_delay_${name}_lib DEPENDS ${lib})
  add_library(zpk_delay_${name} INTERFACE)
  target_link_libraries(zpk_delay_${name} INTERFACE ${lib})
  add_dependencies(zpk_delay_${name} zpk_delay_${name}_lib)
endfunction()
