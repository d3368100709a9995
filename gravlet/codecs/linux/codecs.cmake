# Linux codecs: libjpeg-turbo and giflib linked; GraphicsMagick and libtiff loaded at run time by their
# sonames (found here with objdump) when a picture first needs them, so only their headers are used.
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
target_link_libraries(gravlet PRIVATE PkgConfig::LIBJPEG ${GIF_LIBRARY} ${CMAKE_DL_LIBS})
