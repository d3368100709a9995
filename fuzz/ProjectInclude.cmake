# For a fuzz build of a tree whose root does not add fuzz/ itself: pass
# -DCMAKE_PROJECT_INCLUDE=<this file>. It defines the fuzzers once the root's own folders are all defined, and
# only when the root has not added it already.
set(_MURELLO_FUZZ_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})
option(MURELLO_FUZZ "Build the libFuzzer harnesses (clang only)" OFF)

function(_murello_fuzz_add_late)
  get_property(_added GLOBAL PROPERTY MURELLO_FUZZ_ADDED)
  if(MURELLO_FUZZ AND NOT _added)
    include(${_MURELLO_FUZZ_SOURCE_DIR}/Fuzzers.cmake)
  endif()
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _murello_fuzz_add_late)
