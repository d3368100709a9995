# The Windows packages (target murello_windows_packages; scripts/package builds it): the portable zip
# (Murello.exe, Gravlet.dll, a read-me and the licences of the libraries linked into Gravlet.dll, in a
# folder "Murello") and the per-user installer made by NSIS from packaging/windows/Murello.nsi. Both hold
# the same stripped files.
if(NOT TARGET gravlet)
  message(STATUS "No Gravlet.dll in this build (MURELLO_GRAVLET off): no Windows packages")
  return()
endif()
set(_in ${PROJECT_SOURCE_DIR}/packaging/windows)
set(_out ${CMAKE_BINARY_DIR}/packaging)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_arch win64)
else()
  set(_arch win32)
endif()
set(MURELLO_WINDOWS_ZIP ${_out}/Murello-${MURELLO_VERSION}-${_arch}.zip)
set(MURELLO_WINDOWS_SETUP ${_out}/Murello-${MURELLO_VERSION}-${_arch}-setup.exe)
configure_file(${_in}/README.txt.in ${_out}/README.txt @ONLY NEWLINE_STYLE CRLF)
# Licences.txt: each library's copyright file from its Debian source package, as the build fetched it.
set(_licences "Gravlet.dll holds these libraries, built from Debian's source packages:\n")
file(STRINGS ${GRAVLET_CODECS_PREFIX}/versions.txt _versions)
foreach(_version IN LISTS _versions)
  string(APPEND _licences "  ${_version}\n")
endforeach()
file(GLOB _copyrights ${GRAVLET_CODECS_PREFIX}/licenses/*.txt)
foreach(_copyright IN LISTS _copyrights)
  get_filename_component(_name ${_copyright} NAME_WLE)
  file(READ ${_copyright} _text)
  string(APPEND _licences "\n==== ${_name} ====\n\n${_text}")
endforeach()
string(REPLACE "\n" "\r\n" _licences "${_licences}")
file(WRITE ${_out}/Licences.txt "${_licences}")
find_program(MURELLO_MAKENSIS makensis)
if(NOT MURELLO_MAKENSIS)
  message(STATUS "makensis not found (Debian package nsis): no Windows installer")
  set(MURELLO_MAKENSIS makensis)
endif()

set(_stage ${_out}/stage/Murello)
add_custom_target(murello_windows_packages
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_out}/stage
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_stage}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:murello_exe> $<TARGET_FILE:gravlet> ${_out}/README.txt
          ${_out}/Licences.txt ${_stage}
  COMMAND ${CMAKE_STRIP} --strip-unneeded ${_stage}/$<TARGET_FILE_NAME:murello_exe> ${_stage}/$<TARGET_FILE_NAME:gravlet>
  COMMAND ${CMAKE_COMMAND} -E rm -f ${MURELLO_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${_out}/stage ${CMAKE_COMMAND} -E tar cf ${MURELLO_WINDOWS_ZIP} --format=zip Murello
  COMMAND ${MURELLO_MAKENSIS} -V2 -WX -DVERSION=${MURELLO_VERSION} -DVERSION_DECIMALS=${MURELLO_VERSION_DECIMALS}
          -DVERSION_MAJOR=${PROJECT_VERSION_MAJOR} -DVERSION_MINOR=${PROJECT_VERSION_MINOR}
          -DSTAGE=${_stage} -DOUTFILE=${MURELLO_WINDOWS_SETUP} ${_in}/Murello.nsi
  BYPRODUCTS ${MURELLO_WINDOWS_ZIP} ${MURELLO_WINDOWS_SETUP}
  DEPENDS murello_exe gravlet ${_in}/Murello.nsi ${_out}/README.txt ${_out}/Licences.txt
  COMMENT "Windows packages: Murello-${MURELLO_VERSION}-${_arch}.zip and -setup.exe"
  VERBATIM)
