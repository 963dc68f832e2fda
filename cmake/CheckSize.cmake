# cmake -DFILE=path -DLIMIT=bytes -P CheckSize.cmake: fails when the file is
# missing or larger than LIMIT; prints the size either way.
if(NOT EXISTS "${FILE}")
  message(FATAL_ERROR "${FILE}: missing")
endif()
file(SIZE "${FILE}" size)
if(size GREATER LIMIT)
  math(EXPR over "${size} - ${LIMIT}")
  message(FATAL_ERROR "${FILE}: ${size} bytes, over the budget of ${LIMIT} by ${over}")
endif()
math(EXPR left "${LIMIT} - ${size}")
message(STATUS "${FILE}: ${size} bytes of ${LIMIT} (${left} left)")
