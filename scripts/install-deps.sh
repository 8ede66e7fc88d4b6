#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Does nothing when everything is already there; uses sudo when not root.
#
# Another package manager may be at work (a second installation, the daily
# unattended upgrade): apt-get would fail at once on its lock. So the script
# first waits, saying for what, until the locks of dpkg and apt are free, for
# at most LOCK_WAIT_SECONDS (apt-get update never waits for its lock; apt-get
# install does when told to, and waits out what is left of that time should
# dpkg's lock be taken again meanwhile). Sourced (by its test), it defines its
# functions and does nothing.
set -euo pipefail

readonly LOCK_WAIT_SECONDS=600
# The locks apt-get and dpkg take: POSIX (fcntl) locks on these files. The
# test of this script names files of its own in SPECTRO_PACKAGE_LOCKS.
read -r -a PACKAGE_LOCKS <<<"${SPECTRO_PACKAGE_LOCKS:-/var/lib/dpkg/lock-frontend \
  /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock}"

packages=(
  cmake make ninja-build g++ clang clang-format libclang-rt-14-dev pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libx11-dev libxext-dev libpng-dev zlib1g-dev libfreetype-dev fonts-pc xvfb xdotool
  dpkg-dev file desktop-file-utils man-db libxml2-utils lintian  # the .deb and its test
  libxml2-dev  # the tests of spectro_tool's N42 files
  libboost-dev  # spectro_tool serve: Boost.Beast and Boost.Asio, header-only, for both builds
  libeigen3-dev  # spectro_tool peaks: the linear algebra of the fit, header-only, for both builds
  chromium chromium-driver python3-selenium prometheus  # the serve lane: a real browser and Prometheus
  stress-ng    # make stress-test: every core busy while the tests run
  qemu-system-x86 linux-image-amd64 busybox-static python3 kmod  # the virtual-machine lane (tests/vm)
  # Wine is started only by scripts/wine-run.sh, under unshare -m with a private /dev.
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 util-linux unzip nsis  # Windows build, tests, installer
  librsvg2-bin icoutils  # the Windows programs' icon, made from the Linux one, and its test
)

# The process that holds a POSIX lock on FILE, as "PID (NAME)"; nothing when
# none does or FILE is not there. /proc/locks names the file by its device
# (major:minor in hex) and inode, and any user may read it.
lock_holder() {
  local file=$1 dev inode major minor id pid
  dev=$(stat -L -c %d "$file" 2>/dev/null) || return 0
  inode=$(stat -L -c %i "$file")
  major=$(((dev >> 8 & 0xfff) | (dev >> 32 & ~0xfff)))
  minor=$(((dev & 0xff) | (dev >> 12 & ~0xff)))
  id=$(printf '%02x:%02x:%s' "$major" "$minor" "$inode")
  # "1: POSIX  ADVISORY  WRITE 1234 fe:00:408225 0 EOF"; a lock some process
  # waits for ("1: -> POSIX ...") is held by another line.
  pid=$(awk -v id="$id" '$2 == "POSIX" && $6 == id { print $5; exit }' /proc/locks)
  [ -n "$pid" ] || return 0
  echo "$pid ($(cat "/proc/$pid/comm" 2>/dev/null || echo "ended"))"
}

# Waits until no process holds a lock on any of FILES, for at most SECONDS;
# says once what it waits for, and every half minute that it still does.
# Fails with a message when a lock is still held at the end.
wait_for_package_locks() {
  local seconds=$1 file holder waited=0 said=""
  shift
  while :; do
    holder=""
    for file in "$@"; do
      holder=$(lock_holder "$file")
      [ -z "$holder" ] || break
    done
    [ -n "$holder" ] || return 0
    if [ "$waited" -ge "$seconds" ]; then
      echo "install-deps: $file is still held by process $holder after $seconds s:" \
        "another package manager is at work; run this again once it has finished" >&2
      return 1
    fi
    if [ "$said" != "$file $holder" ] || { [ "$waited" -gt 0 ] && [ $((waited % 30)) -eq 0 ]; }; then
      echo "install-deps: waiting for the package manager's lock $file, held by process" \
        "$holder (another installation or the daily upgrade), at most $((seconds - waited)) s more" >&2
      said="$file $holder"
    fi
    sleep 1
    waited=$((waited + 1))
  done
}

# What is left of LOCK_WAIT_SECONDS since STARTED (a value of SECONDS), at least 1.
seconds_left() {
  local left=$((LOCK_WAIT_SECONDS - (SECONDS - $1)))
  echo $((left > 0 ? left : 1))
}

main() {
  local missing=() p started
  for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && exit 0

  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  started=$SECONDS
  wait_for_package_locks "$LOCK_WAIT_SECONDS" "${PACKAGE_LOCKS[@]}"
  $sudo apt-get update -q  # it would not wait: its lock was free just now
  # dpkg's lock taken again since the wait (by the daily upgrade, say): apt-get
  # install waits for what is left of the time, and says for what.
  $sudo apt-get -o DPkg::Lock::Timeout="$(seconds_left "$started")" \
    install -y -q --no-install-recommends "${missing[@]}"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then main "$@"; fi
