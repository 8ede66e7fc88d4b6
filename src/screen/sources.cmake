target_sources(spectro_screen PRIVATE
  screen/layout.cpp
  screen/layout.h
  screen/line_editor.cpp
  screen/line_editor.h
  screen/markers.cpp
  screen/markers.h
  screen/panel.cpp
  screen/panel.h
  screen/plot.cpp
  screen/plot.h
)
