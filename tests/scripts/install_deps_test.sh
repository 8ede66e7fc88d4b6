#!/usr/bin/env bash
# scripts/install-deps.sh waits for the package manager's locks: POSIX
# (fcntl) locks, as apt-get and dpkg take them, held here by a process of the
# test's own on scratch files, never on the system's (other users' apt-get
# would wait on them). Every hold ends with the test; every wait is bounded.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
script="$here/../../scripts/install-deps.sh"
# Sourced, the script defines its functions and does nothing: first in a shell
# of its own, where a script that went on to install (or to exit) would say so.
# shellcheck disable=SC2016
defined=$(bash -c 'source "$1" && declare -F wait_for_package_locks' _ "$script" 2>&1) || true
if [ "$defined" != wait_for_package_locks ]; then
  echo "FAIL: sourcing $script did not just define wait_for_package_locks: $defined" >&2
  exit 1
fi
# shellcheck source=scripts/install-deps.sh
source "$script"

scratch=$(mktemp -d)
holders=()
# shellcheck disable=SC2317  # called by the trap
cleanup() {
  for pid in "${holders[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Holds a POSIX write lock on FILE, as apt-get holds its locks, until killed
# (or 60 s at most); returns once the lock is held, the holder's pid in $holder.
hold_lock() {
  local file=$1 ready="$scratch/ready.$RANDOM"
  python3 -c '
import fcntl, sys, time
with open(sys.argv[1], "w") as f:
    fcntl.lockf(f, fcntl.LOCK_EX)
    open(sys.argv[2], "w").close()
    time.sleep(60)
' "$file" "$ready" &
  holder=$!
  holders+=("$holder")
  for _ in $(seq 1 100); do
    [ -e "$ready" ] && return 0
    sleep 0.1
  done
  fail "the lock on $file was not taken"
  return 1
}

# Until FILE holds TEXT, for at most 10 s.
wait_for_text() {
  local file=$1 text=$2
  for _ in $(seq 1 100); do
    grep -qF -- "$text" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

first="$scratch/lock-frontend"
second="$scratch/lock"
touch "$first" "$second"

# Free locks, and a lock file that is not there: no wait, nothing said.
for files in "$first $second" "$scratch/nosuch"; do
  # shellcheck disable=SC2086
  if ! wait_for_package_locks 5 $files 2> "$scratch/said"; then
    fail "free locks ($files): the wait failed"
  fi
  [ -s "$scratch/said" ] && fail "free locks ($files): it said $(cat "$scratch/said")"
done

# The second lock held: the wait says what it waits for and who holds it, and
# ends as soon as the lock is given back.
hold_lock "$second"
started=$SECONDS
wait_for_package_locks 30 "$first" "$second" 2> "$scratch/said" &
waiter=$!
if ! wait_for_text "$scratch/said" \
  "waiting for the package manager's lock $second, held by process $holder (python3)"; then
  fail "held lock: it did not say what it waits for: $(cat "$scratch/said")"
fi
kill "$holder"
if ! wait "$waiter"; then fail "held lock: the wait failed after the lock was given back"; fi
[ $((SECONDS - started)) -lt 30 ] || fail "held lock: the wait went on after the lock was free"

# A lock held past the time-out: the wait fails and says why.
hold_lock "$first"
if wait_for_package_locks 2 "$first" "$second" 2> "$scratch/said"; then
  fail "lock held past the time-out: the wait succeeded"
fi
grep -qF "$first is still held by process $holder (python3) after 2 s" "$scratch/said" ||
  fail "lock held past the time-out: it said $(cat "$scratch/said")"
kill "$holder"

# The whole script, with every package missing to stand-ins of dpkg-query
# and apt-get (and sudo) that only note how they were called: with a lock
# held, it says so and calls apt-get only once the lock is given back, with
# apt-get's own wait for what is left of the time.
stubs="$scratch/bin"
mkdir -p "$stubs"
printf '#!/bin/sh\nexit 1\n' > "$stubs/dpkg-query"
printf '#!/bin/sh\necho "$*" >> "%s"\n' "$scratch/apt-get-calls" > "$stubs/apt-get"
printf '#!/bin/sh\nexec "$@"\n' > "$stubs/sudo"
chmod +x "$stubs"/*
hold_lock "$first"
PATH="$stubs:$PATH" SPECTRO_PACKAGE_LOCKS="$second $first" "$script" > "$scratch/out" 2>&1 &
installer=$!
if ! wait_for_text "$scratch/out" "waiting for the package manager's lock $first"; then
  fail "script: it did not say what it waits for: $(cat "$scratch/out")"
fi
[ -e "$scratch/apt-get-calls" ] && fail "script: apt-get ran while the lock was held"
kill "$holder"
if ! wait "$installer"; then fail "script: it failed after the lock was given back: $(cat "$scratch/out")"; fi
calls=$(cat "$scratch/apt-get-calls" 2>/dev/null || true)
grep -qE '^update -q$' <<<"$calls" || fail "script: no apt-get update: $calls"
grep -qE '^-o DPkg::Lock::Timeout=[0-9]+ install -y -q --no-install-recommends cmake ' <<<"$calls" ||
  fail "script: no apt-get install with a lock time-out: $calls"

[ "$failures" -eq 0 ] && echo "install-deps waits for the package locks: all checks passed"
exit $((failures > 0))
