# Prints the items of a list that a CMake file sets, one a line: how the
# scripts read the lists the build is made from.
# Usage: cmake -DLIST_FILE=<file> -DLIST=<variable> -P print_list.cmake
if(NOT DEFINED LIST_FILE OR NOT DEFINED LIST)
  message(FATAL_ERROR "print_list.cmake needs LIST_FILE and LIST")
endif()
include(${LIST_FILE})
if(NOT DEFINED ${LIST})
  message(FATAL_ERROR "${LIST_FILE} sets no ${LIST}")
endif()
list(JOIN ${LIST} "\n" items)
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${items}")
