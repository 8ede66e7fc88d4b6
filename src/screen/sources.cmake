target_sources(spectro_logic PRIVATE
  screen/layout.cpp
  screen/line_editor.cpp
  screen/markers.cpp
  screen/panel.cpp
  screen/plot.cpp
)
