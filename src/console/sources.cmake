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

target_sources(spectro_logic PRIVATE
  console/beep.cpp
  console/code_page.cpp
  console/drawing.cpp
  console/interrupt_vectors.cpp
  console/png_encode.cpp
  console/png_writer.cpp
  ${SPECTRO_FONT_SOURCE}
)

# Console bindings. Object libraries, so that a binding's references back into
# the logic resolve whatever the link order.
add_library(spectro_console_headless OBJECT console/headless/headless_console.cpp)
target_link_libraries(spectro_console_headless PUBLIC spectro_logic)
spectro_warnings(spectro_console_headless)

add_subdirectory(console/sdl)
