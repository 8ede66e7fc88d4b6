#!/usr/bin/env bash
# The main job, shown: the instrument simulator on a pseudo-terminal and the
# program connected to it. On a desktop the program opens its window and the
# operator plays; without a display it runs under a private X server, plays a
# short session itself (F3, an exposure of 10 s, a PrintScreen picture after
# the measurement) and prints the picture's path. Both are stopped at the end.
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
work="$build/demo"
mkdir -p "$work"
rm -f "$work"/screen-*.png "$work"/sim.out

sim=""
program=""
xserver=""
cleanup() {
  for pid in $program $sim $xserver; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

# Waits up to $2 tenths of a second for the command $1 to succeed.
wait_for() {
  for _ in $(seq "$2"); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  echo "demo: gave up waiting for: $1" >&2
  return 1
}

"$build/instrument_sim" --rate 50 --seed "$RANDOM" > "$work/sim.out" &
sim=$!
wait_for '[ -s "$work/sim.out" ]' 50
device=$(head -n 1 "$work/sim.out")

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  cat <<TEXT
The instrument simulator sends about 50 events a second on $device.
In the program's window:
  F3, then an exposure in seconds (say 30) and Enter  - a live measurement
  F3 again                                            - stops it early
  F1 / F2 and the arrow keys, Home, End               - the markers
  Up / Down                                           - the zoom
  F8                                                  - read out the instrument's memory
  F5 and a name                                       - save the spectrum
  Esc                                                 - end
TEXT
  cd "$work"
  SPECTRO_DEVICE="$device" "$build/spectro_com2"
  exit 0
fi

echo "No display: playing a short session under a private X server."
exec 3> "$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 2> "$work/xvfb.log" &
xserver=$!
exec 3>&-
wait_for '[ -s "$work/display" ]' 100
export DISPLAY=":$(head -n 1 "$work/display")"
# Without a login session there is no runtime folder: the program gets one of
# its own in the demo's folder, so that its live snapshot has a place.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
fi

(cd "$work" && SPECTRO_DEVICE="$device" exec "$build/spectro_com2") &
program=$!
window=$(xdotool search --sync --onlyvisible --name spectro_com2 | head -n 1)
xdotool windowfocus --sync "$window"
xdotool key F3
xdotool type --delay 300 10
xdotool key Return
echo "Measuring for 10 seconds ..."
sleep 13
xdotool key Print
wait_for 'ls "$work"/screen-*.png > /dev/null 2>&1' 100
xdotool key Escape
wait "$program" || true
program=""
echo "The screen after the measurement: $(ls "$work"/screen-*.png | head -n 1)"
