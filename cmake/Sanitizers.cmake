# SPECTRO_SANITIZE holds a list such as "address;undefined" or "thread".
if(SPECTRO_SANITIZE)
  list(JOIN SPECTRO_SANITIZE "," _spectro_sanitizers)
  add_compile_options(-fsanitize=${_spectro_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_spectro_sanitizers})
endif()

# The fuzz build instruments everything for coverage; only the fuzz targets link
# libFuzzer's main.
if(SPECTRO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "SPECTRO_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
