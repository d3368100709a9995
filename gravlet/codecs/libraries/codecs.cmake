# The image libraries.
#
# Windows: zlib, libjpeg-turbo, libpng, giflib, libwebp and libtiff cross-built from Debian's source
# packages by scripts/windows-codecs (once, then cached) and linked statically, with the C++ and thread
# runtimes, so that Gravlet.dll imports system DLLs only (checked by a test); WIC for the BMP variants.
if(WIN32)
  set(MURELLO_CODECS_PREFIX "" CACHE PATH "Prefix of the cross-built image libraries (empty: built by scripts/windows-codecs)")
  set(_prefix "${MURELLO_CODECS_PREFIX}")
  if(NOT _prefix)
    string(REGEX REPLACE "-gcc(-posix)?$" "" _triplet "${CMAKE_C_COMPILER}")
    get_filename_component(_triplet "${_triplet}" NAME)
    execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/windows-codecs ${_triplet}
                    OUTPUT_VARIABLE _out RESULT_VARIABLE _status)
    if(NOT _status EQUAL 0)
      message(FATAL_ERROR "scripts/windows-codecs ${_triplet} failed")
    endif()
    string(REGEX MATCH "[^\n]+\n?$" _prefix "${_out}")
    string(STRIP "${_prefix}" _prefix)
  endif()
  message(STATUS "Image libraries: ${_prefix}")
  # The packages ship the libraries' licences from here.
  set(GRAVLET_CODECS_PREFIX "${_prefix}" CACHE INTERNAL "")
  target_include_directories(gravlet SYSTEM PRIVATE ${_prefix}/include)
  # Link order: each library before those it uses.
  foreach(_lib tiff webp lzma png gif jpeg z)
    target_link_libraries(gravlet PRIVATE ${_prefix}/lib/lib${_lib}.a)
  endforeach()
  target_link_libraries(gravlet PRIVATE windowscodecs ole32 oleaut32 uuid)
  target_link_options(gravlet PRIVATE -static)
  set_target_properties(gravlet PROPERTIES OUTPUT_NAME Gravlet PREFIX "" IMPORT_PREFIX "" IMPORT_SUFFIX ".lib")
  return()
endif()

# Linux: libjpeg-turbo, giflib, libpng and libwebp linked; GraphicsMagick and libtiff loaded at run time
# by their sonames (found here with objdump) when a picture first needs them, so only their headers are
# used.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GRAPHICSMAGICK REQUIRED IMPORTED_TARGET GraphicsMagick)
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(LIBTIFF REQUIRED IMPORTED_TARGET libtiff-4>=4.5)
# giflib ships no pkg-config file.
find_path(GIF_INCLUDE_DIR gif_lib.h REQUIRED)
find_library(GIF_LIBRARY NAMES gif REQUIRED)

function(gravlet_soname variable library)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${library} OUTPUT_VARIABLE _dump)
  string(REGEX MATCH "SONAME +([^ \n]+)" _soname "${_dump}")
  if(NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "No SONAME found in ${library}")
  endif()
  set(${variable} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
find_library(GRAVLET_MAGICK_LINK NAMES GraphicsMagick HINTS ${GRAPHICSMAGICK_LIBRARY_DIRS} REQUIRED)
find_library(GRAVLET_TIFF_LINK NAMES tiff HINTS ${LIBTIFF_LIBRARY_DIRS} REQUIRED)
gravlet_soname(_gravlet_magick_soname ${GRAVLET_MAGICK_LINK})
gravlet_soname(_gravlet_tiff_soname ${GRAVLET_TIFF_LINK})
target_compile_definitions(gravlet PRIVATE GRAVLET_MAGICK_LIBRARY="${_gravlet_magick_soname}"
                                           GRAVLET_TIFF_LIBRARY="${_gravlet_tiff_soname}")
target_include_directories(gravlet SYSTEM PRIVATE ${LIBTIFF_INCLUDE_DIRS})
target_include_directories(gravlet SYSTEM PRIVATE ${GRAPHICSMAGICK_INCLUDE_DIRS})
target_compile_options(gravlet PRIVATE ${GRAPHICSMAGICK_CFLAGS_OTHER})
target_include_directories(gravlet SYSTEM PRIVATE ${GIF_INCLUDE_DIR})
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng16)
pkg_check_modules(LIBWEBP REQUIRED IMPORTED_TARGET libwebp)
target_link_libraries(gravlet PRIVATE PkgConfig::LIBJPEG ${GIF_LIBRARY} PkgConfig::LIBPNG PkgConfig::LIBWEBP ${CMAKE_DL_LIBS})
