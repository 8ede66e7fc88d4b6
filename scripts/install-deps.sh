#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Does nothing when everything is already there; uses sudo when not root.
set -euo pipefail

packages=(
  cmake make ninja-build g++ clang clang-format libclang-rt-14-dev pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libx11-dev libpng-dev zlib1g-dev libfreetype-dev fonts-pc xvfb xdotool
  dpkg-dev file desktop-file-utils man-db libxml2-utils lintian  # the .deb and its test
  libxml2-dev  # the tests of spectro_tool's N42 files
  libboost-dev  # spectro_tool serve: Boost.Beast and Boost.Asio, header-only, for both builds
  chromium chromium-driver python3-selenium prometheus  # the serve lane: a real browser and Prometheus
  stress-ng    # make stress-test: every core busy while the tests run
  qemu-system-x86 linux-image-amd64 busybox-static python3 kmod  # the virtual-machine lane (tests/vm)
  # Wine is started only by scripts/wine-run.sh, under unshare -m with a private /dev.
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 util-linux unzip nsis  # Windows build, tests, installer
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
