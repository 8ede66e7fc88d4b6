#!/bin/sh
# Runs inside the virtual machine that tests/vm/run_lane.py boots: the tests of
# the real programs on the guest's drivers (vm_tests), then the tty tests once
# more on the real ttyS1 and ttyUSB0, each joined by the runner with a
# null-modem cable to ttyS0, which plays the far end. Usage: guest_lane.sh BUILD
set -u
build=$1

# The serial devices below are the guest's own; on any other machine they
# would be its own ports (its console, for one): refuse to run there.
case "$(cat /proc/cmdline)" in
  *spectro.share=*) [ -n "${SPECTRO_VM_SHARE:-}" ] || exit 1 ;;
  *) echo "guest_lane.sh runs only inside the virtual machine (run_lane.py)" >&2; exit 1 ;;
esac

requests=0
# A request to the runner on the host; fails when it is refused or not answered.
request() {
  requests=$((requests + 1))
  base="$SPECTRO_VM_SHARE/requests/sh-$requests"
  printf '%s ' "$@" > "$base.new"
  mv "$base.new" "$base.req"
  waited=0
  while [ ! -e "$base.reply" ]; do
    sleep 0.05
    waited=$((waited + 1))
    [ $waited -gt 1200 ] && { echo "no answer to: $*"; return 1; }
  done
  answer=$(head -n 1 "$base.reply")
  rm -f "$base.reply"
  [ "$answer" = ok ] || { echo "refused: $* ($answer)"; return 1; }
}

# Waits up to 30 s for a device node to appear.
appears() {
  waited=0
  while [ ! -e "$1" ]; do
    sleep 0.1
    waited=$((waited + 1))
    [ $waited -gt 300 ] && { echo "$1 did not appear"; return 1; }
  done
  return 0
}

grep -E '^[01]:' /proc/tty/driver/serial

status=0
"$build/tests/vm_tests" || status=1

# The tests that apply to a real serial device.
tty_filter='TtyDevice*:Flags/TtyLine*:Devices/TtyOpenFailure*'
for device in com2:/dev/ttyS1 usb:/dev/ttyUSB0; do
  port=${device%%:*}
  path=${device#*:}
  echo "tty tests on $path"
  # QEMU attaches the USB adapter while the host side of its port is connected.
  request join "$port" com1 && appears "$path" || { status=1; continue; }
  SPECTRO_TEST_TTY="$path" SPECTRO_TEST_TTY_FAR=/dev/ttyS0 \
    "$build/tests/tty_tests" --gtest_filter="$tty_filter" || status=1
done
request unjoin || status=1
exit $status
