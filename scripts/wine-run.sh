#!/usr/bin/env bash
# Runs one Windows program under Wine, and is the only way anything in this
# project starts Wine. Usage:
#
#   scripts/wine-run.sh --prefix DIR [--com N=/dev/pts/K]... [--display :D]
#                       [--display-file FILE] [--app-data DIR]
#                       [--] PROGRAM.exe [ARGUMENTS...]
#
#   --prefix DIR     the Wine prefix, made once (wineboot) and reused; each run
#                    works on a private copy-on-write layer above it, so runs
#                    in parallel neither share a wineserver nor change it
#   --com N=PATH     links COMn (\\.\COMn) to PATH, a pseudo-terminal's slave
#                    whose master the caller holds; nothing else is a COM port
#   --display :D     uses the caller's X server instead of a private Xvfb
#   --display-file F writes the DISPLAY value to F (then renames it into
#                    place) once the X server is up, for xdotool and the like
#   --app-data DIR   the program's %LOCALAPPDATA%\spectro is DIR, a folder of
#                    the caller's (a link in this run's layer), so that a test
#                    sees what the program keeps there as it keeps it: the
#                    live snapshot, the recovery file (Wine sets LOCALAPPDATA
#                    itself, whatever the environment says)
#
# Exits with the program's exit code (Windows passes on its low 8 bits only,
# and a non-zero code whose low byte is 0 as 1), or with 125 when the runner
# itself cannot set up or finds a host serial device mapped. Usable as
# CMAKE_CROSSCOMPILING_EMULATOR: the program's output goes to stdout/stderr
# (msvcrt writes CR LF); Wine's own chatter goes to the run's log, which is
# printed only when the runner fails.
#
# Why so careful: at every session start Wine's mount manager links
# dosdevices/comN to each /dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM* it finds, and
# /dev/ttyS0 on a build machine may be its console. Every Wine process (the
# wineserver first of all) therefore runs in a private mount namespace whose
# /dev is a small tmpfs holding null, zero, full, random, urandom, tty, a new
# ptmx, pts and shm only. Needs root (or CAP_SYS_ADMIN) for unshare -m.
#
# Nor does Wine touch the caller's home folder: each run (and the making of
# the prefix) has a home of its own, removed with the run, and Wine's menu
# builder is off, so that no menu entry, icon or file association is written
# for what a program installs; the prefix's user folders (Documents, Desktop,
# ...), which wineboot links to the home folder, are folders of the prefix.
set -euo pipefail

readonly SETUP_FAILED=125
readonly WINE64=${SPECTRO_WINE64:-/usr/lib/wine/wine64}
readonly WINESERVER=${SPECTRO_WINESERVER:-/usr/lib/wine/wineserver64}
readonly HOST_SERIAL_PATTERN='/dev/tty(S|USB|ACM)'
# No Mono, no Gecko (nothing to download) and no menu builder.
readonly DLL_OVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
# What the prefix's mark holds once it is made the way this runner makes it;
# a prefix with another mark is made again.
readonly PREFIX_LAYOUT='spectro prefix 2: own user folders'

fail() {
  echo "wine-run: $*" >&2
  exit "$SETUP_FAILED"
}

prefix="" display="" display_file="" app_data="" coms=()
inner=0
while [ $# -gt 0 ]; do
  case "$1" in
    --prefix) prefix=$2; shift 2 ;;
    --com) coms+=("$2"); shift 2 ;;
    --display) display=$2; shift 2 ;;
    --display-file) display_file=$2; shift 2 ;;
    --app-data) app_data=$2; shift 2 ;;
    --inner-namespace) inner=1; shift ;;
    --) shift; break ;;
    -*) fail "unknown option $1" ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || fail "no program given"
[ -n "$prefix" ] || fail "--prefix DIR is required"
for com in "${coms[@]}"; do
  [[ "$com" =~ ^[1-9][0-9]?=/.+ ]] || fail "--com wants N=PATH, not '$com'"
  target=${com#*=}
  [[ "$target" =~ ^$HOST_SERIAL_PATTERN ]] && fail "refusing to map a host serial device: $target"
  [ -c "$target" ] || fail "not a character device: $target"
done

# ---- outside: re-enter in a private mount namespace ----
if [ "$inner" -eq 0 ]; then
  [ -x "$WINE64" ] || fail "$WINE64 not found (scripts/install-deps.sh installs wine64)"
  mkdir -p "$(dirname "$prefix")"
  prefix=$(cd "$(dirname "$prefix")" && pwd)/$(basename "$prefix")
  args=(--prefix "$prefix")
  for com in "${coms[@]}"; do args+=(--com "$com"); done
  [ -n "$display" ] && args+=(--display "$display")
  [ -n "$display_file" ] && args+=(--display-file "$display_file")
  if [ -n "$app_data" ]; then
    [ -d "$app_data" ] || fail "--app-data wants a folder, not '$app_data'"
    args+=(--app-data "$(cd "$app_data" && pwd)")
  fi
  exec unshare --mount --propagation private "$0" --inner-namespace "${args[@]}" -- "$@"
fi

# ---- inside the namespace: a /dev without any host serial device ----
private_dev() {
  local pts_host shm
  pts_host=$(mktemp -d /tmp/wine-run-pts.XXXXXX)
  # The host's pseudo-terminals stay reachable: the caller's slaves live there.
  mount --bind /dev/pts "$pts_host"
  mount -t tmpfs -o mode=755,size=1m wine-run-dev /dev
  mknod -m 666 /dev/null c 1 3
  mknod -m 666 /dev/zero c 1 5
  mknod -m 666 /dev/full c 1 7
  mknod -m 666 /dev/random c 1 8
  mknod -m 666 /dev/urandom c 1 9
  mknod -m 666 /dev/tty c 5 0
  # A new node: a bind-mounted ptmx makes openpty fail with ENOENT.
  mknod -m 666 /dev/ptmx c 5 2
  mkdir /dev/pts /dev/shm
  mount --move "$pts_host" /dev/pts
  rmdir "$pts_host"
  mount -t tmpfs -o mode=1777 wine-run-shm /dev/shm
  shm=$(ls /dev)
  [ "$(echo $shm)" = "full null ptmx pts random shm tty urandom zero" ] || fail "unexpected /dev: $shm"
}

# The user folders that wineboot links to the home folder become folders of
# the prefix.
own_user_folders() {
  # A pipe, not a process substitution: the private /dev has no /dev/fd.
  find "$1/drive_c/users" -mindepth 2 -maxdepth 2 -type l -print0 |
    while IFS= read -r -d '' link; do
      rm -f "$link"
      mkdir "$link"
    done
}

# A user folder that is a link (into a home folder) stops the run.
check_user_folders() {
  local links
  links=$(find "$1/drive_c/users" -mindepth 2 -maxdepth 2 -type l -printf '%P -> %l\n')
  [ -z "$links" ] || { echo "wine-run: user folders are links: $links" >&2; return 1; }
}

# A home folder for Wine alone, in place of the caller's.
private_home() {
  mkdir -p "$1"
  export HOME=$1
  unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_DATA_DIRS XDG_CONFIG_DIRS
}

# Any dosdevices link to a host serial device stops the run.
check_dosdevices() {
  local link
  for link in "$1"/dosdevices/*; do
    [ -L "$link" ] || continue
    if [[ "$(readlink "$link")" =~ ^$HOST_SERIAL_PATTERN ]]; then
      echo "wine-run: $(basename "$link") names the host's $(readlink "$link")" >&2
      return 1
    fi
  done
}

log_dir=""
xvfb_pid="" server_started=0 wineprefix=""
cleanup() {
  if [ "$server_started" -eq 1 ]; then
    # The first -k can leave the server up while its last clients go; the
    # second then ends it, and -w waits for that.
    WINEPREFIX=$wineprefix "$WINESERVER" -k 2>/dev/null || true
    WINEPREFIX=$wineprefix "$WINESERVER" -k 2>/dev/null || true
    WINEPREFIX=$wineprefix "$WINESERVER" -w 2>/dev/null || true
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  if [ -n "$wineprefix" ] && mountpoint -q "$wineprefix"; then umount "$wineprefix" || true; fi
  [ -n "$log_dir" ] && rm -rf "$log_dir"
  return 0
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

start_x() {
  if [ -n "$display" ]; then
    export DISPLAY=$display
  else
    local fifo=$log_dir/displayfd number=""
    mkfifo "$fifo"
    # Ends with the runner, even when the runner is killed outright.
    setpriv --pdeathsig TERM Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
      3>"$fifo" >"$log_dir/xvfb.log" 2>&1 &
    xvfb_pid=$!
    read -r -t 20 number <"$fifo" || true
    [ -n "$number" ] || { cat "$log_dir/xvfb.log" >&2; fail "Xvfb did not start"; }
    export DISPLAY=:$number
  fi
  if [ -n "$display_file" ]; then
    echo "$DISPLAY" >"$display_file.part"
    mv "$display_file.part" "$display_file"
  fi
}

# The prefix, made once: later runs find the mark and reuse it.
make_prefix() {
  exec 9>"$prefix.lock"
  flock 9
  if [ "$(cat "$prefix/.spectro-ready" 2>/dev/null)" != "$PREFIX_LAYOUT" ]; then
    rm -rf "$prefix"
    mkdir -p "$prefix"
    echo "wine-run: making the Wine prefix $prefix (once, about 15 s)" >&2
    (
      private_home "$log_dir/wineboot-home"
      export WINEPREFIX=$prefix WINEDLLOVERRIDES=$DLL_OVERRIDES
      "$WINE64" wineboot -i
      # A crash ends the program with its code instead of waiting in a dialog.
      "$WINE64" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
      "$WINESERVER" -w
    ) >"$log_dir/wineboot.log" 2>&1 || { cat "$log_dir/wineboot.log" >&2; fail "wineboot failed"; }
    check_dosdevices "$prefix" || fail "the new prefix maps a host serial device"
    own_user_folders "$prefix"
    echo "$PREFIX_LAYOUT" >"$prefix/.spectro-ready"
  fi
  flock -u 9
  exec 9>&-
}

# A copy-on-write layer over the prefix for this run alone: its own
# wineserver (the server is found by the prefix's device and inode), and
# the prefix itself is never changed after it was made.
layer_prefix() {
  local layer=$log_dir/layer
  mkdir -p "$layer/upper" "$layer/work" "$layer/merged"
  mount -t overlay wine-run-prefix \
    -o "lowerdir=$prefix,upperdir=$layer/upper,workdir=$layer/work" "$layer/merged"
  wineprefix=$layer/merged
}

# The user's %LOCALAPPDATA%\spectro, in this run's layer only, is the
# caller's folder.
link_app_data() {
  local local_folder
  for local_folder in "$wineprefix"/drive_c/users/*/AppData/Local; do
    case "$local_folder" in */users/Public/*) continue ;; esac
    rm -rf "$local_folder/spectro"
    ln -s "$app_data" "$local_folder/spectro"
  done
}

map_coms() {
  local link com
  for link in "$wineprefix"/dosdevices/com*; do
    [ -L "$link" ] && rm -f "$link"
  done
  for com in "${coms[@]}"; do
    ln -s "${com#*=}" "$wineprefix/dosdevices/com${com%%=*}"
  done
}

private_dev
log_dir=$(mktemp -d "$prefix.run.XXXXXX")
start_x
make_prefix
layer_prefix
map_coms
if [ -n "$app_data" ]; then link_app_data; fi
check_dosdevices "$wineprefix" || fail "refusing to run"
check_user_folders "$wineprefix" || fail "refusing to run"

private_home "$log_dir/home"
export WINEPREFIX=$wineprefix WINEDLLOVERRIDES=$DLL_OVERRIDES WINEDEBUG=${WINEDEBUG:--all}
# Wine dumps megabytes to the server's stderr when a pty's master closes.
# Started here, so that its stderr goes to the run's log; -p10 lets it
# outlive its last program by 10 s at most, should the runner be killed
# before it can stop the server.
"$WINESERVER" -p10 2>"$log_dir/wineserver.log"
server_started=1

set +e
# The program ends with the runner, even when the runner is killed outright.
setpriv --pdeathsig KILL "$WINE64" "$@" &
program=$!
wait "$program"
status=$?
# Interrupted by a signal: wait for the program's own end as well.
while kill -0 "$program" 2>/dev/null; do wait "$program"; status=$?; done
set -e

check_dosdevices "$wineprefix" || exit "$SETUP_FAILED"
exit "$status"
