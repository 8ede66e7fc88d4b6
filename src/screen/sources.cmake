target_sources(spectro_logic PRIVATE
  screen/layout.cpp
  screen/panel.cpp
)
