# The Windows build: cross-compiled with MinGW-w64 (cmake/mingw-w64-x86_64.cmake,
# cmake --preset windows), its programs and tests run under Wine through
# scripts/wine-run.sh, which CTest uses as the emulator. Nothing else starts
# Wine: the runner puts it in an unshare -m namespace whose /dev holds none of
# the host's serial devices (Wine would map them to COM ports by itself).
include(ExternalProject)
# The programs' resources (icon, version information, window title) are
# compiled with MinGW's windres (packaging/windows).
enable_language(RC)

# The runner with the prefix it makes once and reuses, inside this build.
set(SPECTRO_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix CACHE PATH "The Wine prefix of the tests")
set(SPECTRO_WINE_RUN ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh --prefix ${SPECTRO_WINE_PREFIX})
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SPECTRO_WINE_RUN})
endif()

# fontgen is a build-time tool, so it is built for this machine, not for
# Windows: with the host's compiler, as a project of its own. A fontgen built
# elsewhere may be named instead (-DSPECTRO_HOST_FONTGEN=/path/to/fontgen).
set(SPECTRO_HOST_FONTGEN "" CACHE FILEPATH "fontgen built for the build machine")
if(SPECTRO_HOST_FONTGEN)
  set(SPECTRO_FONTGEN_COMMAND ${SPECTRO_HOST_FONTGEN})
  set(SPECTRO_FONTGEN_DEPENDS ${SPECTRO_HOST_FONTGEN})
else()
  set(host_fontgen_dir ${CMAKE_BINARY_DIR}/host-fontgen)
  ExternalProject_Add(host_fontgen
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/cmake/host_fontgen
    BINARY_DIR ${host_fontgen_dir}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE= -DCMAKE_CXX_COMPILER=c++
    BUILD_BYPRODUCTS ${host_fontgen_dir}/fontgen
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
  set(SPECTRO_FONTGEN_COMMAND ${host_fontgen_dir}/fontgen)
  set(SPECTRO_FONTGEN_DEPENDS host_fontgen ${host_fontgen_dir}/fontgen)
endif()

# Debian's nsis makes the installer beside the zip (packaging/windows).
find_program(SPECTRO_MAKENSIS makensis)
