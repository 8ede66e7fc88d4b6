# The PC font's 256 glyphs, generated from Debian's fonts-pc at build time, by
# fontgen of this build or, when cross-compiling, one built for the host.
if(NOT SPECTRO_FONTGEN_COMMAND)
  set(SPECTRO_FONTGEN_COMMAND fontgen)
  set(SPECTRO_FONTGEN_DEPENDS fontgen)
endif()
find_file(SPECTRO_FONT_FILE Px_IBM_CGA.ttf PATHS /usr/share/fonts/pc /usr/share/fonts/truetype/pc
          REQUIRED NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
set(SPECTRO_FONT_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/generated/font8x8.cpp)
add_custom_command(
  OUTPUT ${SPECTRO_FONT_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND ${SPECTRO_FONTGEN_COMMAND} ${SPECTRO_FONT_FILE} ${SPECTRO_FONT_SOURCE}
  DEPENDS ${SPECTRO_FONTGEN_DEPENDS} ${SPECTRO_FONT_FILE}
  COMMENT "Rasterising the PC font")

target_sources(spectro_console PRIVATE
  console/beep.cpp
  console/beep.h
  console/code_page.cpp
  console/console.h
  console/drawing.cpp
  console/font.h
  console/framebuffer.h
  console/interrupt_vectors.cpp
  console/pc_keys.h
  console/png_encode.h
  console/png_writer.cpp
  console/png_writer.h
  ${SPECTRO_FONT_SOURCE}
)
# PNG pictures with libpng on Linux; MinGW has no libpng, so there the chunks
# are written here and compressed with zlib.
if(WIN32)
  target_sources(spectro_console PRIVATE console/png_encode_zlib.cpp console/win32/system_text.cpp
                                         console/win32/system_text.h)
else()
  target_sources(spectro_console PRIVATE console/png_encode.cpp)
endif()

# Console bindings. Object libraries, linked into each executable: the
# services the layers call are there whatever the link order.
add_library(spectro_console_headless OBJECT
  console/headless/headless_console.cpp
  console/headless/headless_console.h
)
target_link_libraries(spectro_console_headless PUBLIC spectro_console)
spectro_warnings(spectro_console_headless)
spectro_layer(spectro_console_headless console)

include(console/window/sources.cmake)
if(WIN32)
  add_subdirectory(console/win32)
else()
  add_subdirectory(console/sdl)
endif()
