target_sources(spectro_logic PRIVATE
  screen/layout.cpp
  screen/markers.cpp
  screen/panel.cpp
  screen/plot.cpp
)
