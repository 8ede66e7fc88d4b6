# Warnings on for every target of the project. They are errors where the
# project's own developers and CI build (SPECTRO_WERROR, which the Makefile's
# presets turn on), not in a packager's build with a compiler of its own.
option(SPECTRO_WERROR "Treat the project's warnings as errors" OFF)

function(spectro_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wnull-dereference
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
  # GCC 12 warns falsely that "x" + std::string overlaps in memcpy once it
  # inlines at -O3 (GCC bug 105329); the warning is right again from GCC 13.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  set_target_properties(${target} PROPERTIES COMPILE_WARNING_AS_ERROR ${SPECTRO_WERROR})
endfunction()
