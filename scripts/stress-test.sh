#!/usr/bin/env bash
# The tests that run on real time, real processes and real pseudo-terminals
# (the labels tty and e2e), each run ROUNDS times in a row while stress-ng keeps
# every core busy: a race that shows only on a loaded machine shows here.
#
# usage: scripts/stress-test.sh [ROUNDS [JOBS [PRESET...]]]
#   ROUNDS  runs of each test, all of which must pass (default 10)
#   JOBS    tests at a time (default: one per core)
#   PRESET  test presets of CMakePresets.json whose builds run them, each built
#           already (default: dev asan)
# The load is one stress-ng CPU worker per core, ended when the tests end and at
# the latest after STRESS_LIMIT seconds (default 3600); the run fails when the
# load ended first.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-10}
jobs=${2:-$(nproc)}
shift $(($# < 2 ? $# : 2))
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(dev asan)
limit=${STRESS_LIMIT:-3600}

if ! command -v stress-ng > /dev/null; then
  echo "stress-ng is missing (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

stress-ng --cpu 0 --timeout "${limit}s" --quiet &
load=$!
stop_load() {
  kill "$load" 2> /dev/null || true
  wait "$load" 2> /dev/null || true
}
trap stop_load EXIT

labels='^(tty|e2e)$'
summary=()
failed=0
for preset in "${presets[@]}"; do
  tests=$(ctest --preset "$preset" -N -L "$labels" | sed -n 's/^Total Tests: //p')
  start=$(date +%s)
  rc=0
  ctest --preset "$preset" -L "$labels" --repeat "until-fail:$rounds" -j "$jobs" || rc=$?
  seconds=$(($(date +%s) - start))
  loaded=yes
  kill -0 "$load" 2> /dev/null || loaded=no
  result=passed
  [ "$rc" -eq 0 ] || result=FAILED
  [ "$loaded" = yes ] || result="$result, but the load had ended (STRESS_LIMIT=$limit)"
  [ "$result" = passed ] || failed=1
  average=$(cut -d ' ' -f 1-3 /proc/loadavg)
  summary+=("$preset: $tests tests x $rounds rounds, $seconds s, $(nproc) cores loaded, load average $average: $result")
done

echo
printf 'stress-test %s\n' "${summary[@]}"
exit "$failed"
