#!/usr/bin/env bash
# The Wine runner: the exit code comes back, no COM port is there unless one
# is asked for, no host serial device is reachable through the Z: drive, the
# caller's home folder is left alone, a port asked for reaches the
# pseudo-terminal whose master the test holds (all 256 byte values both ways),
# and a host serial device is refused before Wine starts.
# Usage: runner_test.sh PROBE.exe RUNNER...
set -euo pipefail
probe=$1
shift
runner=("$@")
failures=0 prefix=""
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for code in 0 3 77 255; do
  got=0
  "${runner[@]}" "$probe" exit "$code" || got=$?
  [ "$got" = "$code" ] || fail "exit $code came back as $got"
done

ports=$("${runner[@]}" "$probe" ports | tr -d '\r')
[ -z "$ports" ] || fail "COM ports without --com: $ports"

"${runner[@]}" "$probe" hidden || fail "a host serial device opens through Z:"

# Only names: the runner refuses them before Wine starts, nothing opens them.
for device in /dev/ttyS0 /dev/ttyUSB0 /dev/ttyACM0; do
  got=0
  "${runner[@]}" --com "2=$device" -- "$probe" exit 0 2>/dev/null || got=$?
  [ "$got" = 125 ] || fail "--com 2=$device was not refused (exit $got)"
done

# Wine leaves the caller's home folder alone: a run writes into the user's
# Documents and Desktop, which are folders of the prefix, not links to a home.
home=$(mktemp -d)
HOME=$home "${runner[@]}" "$probe" folders || fail "the probe could not write its user folders"
left=$(cd "$home" && find . -mindepth 1 | head -5)
[ -z "$left" ] || fail "the run wrote into the caller's home: $left"
rm -rf "$home"
for ((i = 0; i < ${#runner[@]}; i++)); do
  [ "${runner[i]}" = --prefix ] && prefix=${runner[i + 1]}
done
links=$(find "$prefix/drive_c/users" -mindepth 2 -maxdepth 2 -type l -printf '%P -> %l ')
[ -z "$links" ] || fail "the prefix's user folders are links: $links"

# The test holds the master, echoes what comes, and sees which ports open.
python3 - "$probe" "${runner[@]}" <<'PY' || fail "COM2 on a pseudo-terminal"
import os, subprocess, sys, threading
probe, runner = sys.argv[1], sys.argv[2:]
master, slave = os.openpty()
name = os.ttyname(slave)  # held open, so that the master reads no EIO between runs
received = bytearray()
def echo():
    while True:
        try:
            data = os.read(master, 4096)
        except OSError:
            return
        if not data:
            return
        received.extend(data)
        os.write(master, data)
threading.Thread(target=echo, daemon=True).start()
ports = subprocess.run(runner + ["--com", "2=" + name, "--", probe, "ports"],
                       capture_output=True, text=True, timeout=120)
if ports.stdout.replace("\r", "").split() != ["COM2"]:
    sys.exit("ports with --com 2: %r" % ports.stdout)
echo_run = subprocess.run(runner + ["--com", "2=" + name, "--", probe, "echo"],
                          capture_output=True, text=True, timeout=120)
if echo_run.returncode != 0 or bytes(received[-256:]) != bytes(range(256)):
    sys.exit("echo: exit %d, %r, %d bytes at the master" %
             (echo_run.returncode, echo_run.stdout, len(received)))
PY

[ "$failures" -eq 0 ]
