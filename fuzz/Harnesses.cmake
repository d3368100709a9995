# The table of harnesses, shared by the fuzzers (fuzz/CMakeLists.txt) and the corpus replay
# (tests/fuzz/CMakeLists.txt): per harness its sources (relative to fuzz/ unless absolute) and the
# libraries it links. Corpus seeds live in fuzz/corpus/<name>/.
set(MURELLO_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
set(MURELLO_FUZZ_HARNESSES regfile shelllink bmpreader userdirs gravlet markers)

set(MURELLO_FUZZ_regfile_SOURCES regfile_fuzz.cpp)
set(MURELLO_FUZZ_regfile_LIBS murello_settings)
set(MURELLO_FUZZ_shelllink_SOURCES shelllink_fuzz.cpp)
set(MURELLO_FUZZ_shelllink_LIBS murello_engine murello_settings)
set(MURELLO_FUZZ_bmpreader_SOURCES bmpreader_fuzz.cpp)
set(MURELLO_FUZZ_bmpreader_LIBS murello_linux_desktop)
set(MURELLO_FUZZ_userdirs_SOURCES userdirs_fuzz.cpp)
set(MURELLO_FUZZ_userdirs_LIBS murello_linux_base)
set(MURELLO_FUZZ_gravlet_SOURCES gravlet_fuzz.cpp NoChildProcesses.cpp)
set(MURELLO_FUZZ_gravlet_LIBS gravlet murello_linux_desktop ${CMAKE_DL_LIBS})
# Exported, so that the process-start guards of NoChildProcesses.cpp stand in for the C library's also
# in the libraries loaded at run time.
set(MURELLO_FUZZ_gravlet_LINK_OPTIONS -rdynamic)
# The marker scanner is internal to the shared library (hidden symbols): its one source is built in.
set(MURELLO_FUZZ_markers_SOURCES markers_fuzz.cpp ${MURELLO_FUZZ_DIR}/../gravlet/Markers.cpp)
set(MURELLO_FUZZ_markers_LIBS murello_ports)

# murello_fuzz_harness(<name> <sources-var> <libs-var>): the harness's sources as absolute paths and its
# libraries; both empty when a library it needs is not part of this build.
function(murello_fuzz_harness name sources_var libs_var)
  set(_sources)
  foreach(_s IN LISTS MURELLO_FUZZ_${name}_SOURCES)
    if(IS_ABSOLUTE ${_s})
      list(APPEND _sources ${_s})
    else()
      list(APPEND _sources ${MURELLO_FUZZ_DIR}/${_s})
    endif()
  endforeach()
  foreach(_lib IN LISTS MURELLO_FUZZ_${name}_LIBS)
    if(NOT TARGET ${_lib} AND NOT _lib IN_LIST CMAKE_DL_LIBS)
      set(_sources)
      break()
    endif()
  endforeach()
  if(_sources)
    set(${libs_var} ${MURELLO_FUZZ_${name}_LIBS} PARENT_SCOPE)
  else()
    set(${libs_var} "" PARENT_SCOPE)
  endif()
  set(${sources_var} ${_sources} PARENT_SCOPE)
endfunction()
