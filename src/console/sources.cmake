# The PC font's 256 glyphs, generated from Debian's fonts-pc at build time.
find_file(SPECTRO_FONT_FILE Px_IBM_CGA.ttf PATHS /usr/share/fonts/pc /usr/share/fonts/truetype/pc
          REQUIRED NO_DEFAULT_PATH)
set(SPECTRO_FONT_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/generated/font8x8.cpp)
add_custom_command(
  OUTPUT ${SPECTRO_FONT_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND fontgen ${SPECTRO_FONT_FILE} ${SPECTRO_FONT_SOURCE}
  DEPENDS fontgen ${SPECTRO_FONT_FILE}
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
  console/png_encode.cpp
  console/png_encode.h
  console/png_writer.cpp
  console/png_writer.h
  ${SPECTRO_FONT_SOURCE}
)

# Console bindings. Object libraries, linked into each executable: the
# services the layers call are there whatever the link order.
add_library(spectro_console_headless OBJECT
  console/headless/headless_console.cpp
  console/headless/headless_console.h
)
target_link_libraries(spectro_console_headless PUBLIC spectro_console)
spectro_warnings(spectro_console_headless)
spectro_layer(spectro_console_headless console)

add_subdirectory(console/sdl)
