# The fuzzer targets; included by fuzz/CMakeLists.txt or, late, by ProjectInclude.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/Harnesses.cmake)
set_property(GLOBAL PROPERTY MURELLO_FUZZ_ADDED TRUE)

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(STATUS "Fuzzers: skipped (libFuzzer needs clang, this is ${CMAKE_CXX_COMPILER_ID})")
  return()
endif()
if(NOT CMAKE_CXX_FLAGS MATCHES "fuzzer-no-link")
  message(WARNING "Fuzzers: CMAKE_CXX_FLAGS lack -fsanitize=fuzzer-no-link; the libraries under test "
                  "give the fuzzers no coverage")
endif()

foreach(_name IN LISTS MURELLO_FUZZ_HARNESSES)
  murello_fuzz_harness(${_name} _sources _libs)
  if(NOT _sources)
    message(STATUS "Fuzzers: fuzz_${_name} skipped (a library it needs is not built)")
    continue()
  endif()
  add_executable(fuzz_${_name} ${_sources})
  target_include_directories(fuzz_${_name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(fuzz_${_name} PRIVATE ${_libs})
  target_link_options(fuzz_${_name} PRIVATE ${MURELLO_FUZZ_${_name}_LINK_OPTIONS})
  target_compile_options(fuzz_${_name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_${_name} PRIVATE -fsanitize=fuzzer,address,undefined)
  # One place for the programs, however the folder was added.
  set_target_properties(fuzz_${_name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  murello_warnings(fuzz_${_name})
endforeach()
