# murello_warnings(<target>): the project's warning set; errors when MURELLO_WERROR is on.
function(murello_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
  else()
    target_compile_options(${target} PRIVATE
      -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
      -Wimplicit-fallthrough -Wcast-qual -Wformat=2 -Wundef)
  endif()
  if(MURELLO_WERROR)
    if(MSVC)
      target_compile_options(${target} PRIVATE /WX)
    else()
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()

# murello_core_library(<name> <sources...>): a static core library with the warning set.
function(murello_core_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  murello_warnings(${name})
endfunction()

# murello_glob_library(<name> <deps...>): a static core library from every .cpp of the calling folder.
function(murello_glob_library name)
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _sources)
    set(_sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  murello_core_library(${name} ${_sources})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# murello_unit_tests(<name> <deps...>): one GoogleTest program from every *_test.cpp of the calling
# folder, registered with CTest under the label "unit" (the set the sanitizer runs repeat).
function(murello_unit_tests name)
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _sources)
    return()
  endif()
  add_executable(${name} ${_sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  murello_warnings(${name})
  gtest_discover_tests(${name} PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)
endfunction()
