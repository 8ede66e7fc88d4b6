#!/usr/bin/env bash
# The NSIS installer under Wine: installed silently it puts the programs, the
# README and the font's credit into the folder, the Start-menu entries (one
# for each program, the README, the uninstaller) into the Start menu, and its
# uninstaller takes them away again. Then as a user would use it: the page
# after the welcome shows the font's credit with nothing to agree to, the
# program started from its Start-menu entry saves into the user's own
# Documents, and a silent uninstall while it runs ends it (with 0, through
# its release steps) and removes it.
# Usage: installer_test.sh CPACK BUILD_DIR WORK_DIR VERSION PROGRAMS PROBE.exe RUNNER...
# RUNNER is scripts/wine-run.sh: every Wine process here (the installer, the
# probe and all they start) runs in its mount namespace (unshare -m), whose
# /dev hides the host's serial devices.
set -euo pipefail
cpack=$1 build=$2 work=$3 version=$4 programs=$5 probe=$6
shift 6
runner=("$@")
[ "$(basename "${runner[0]:-}")" = wine-run.sh ] ||
  { echo "the runner must be scripts/wine-run.sh, not '${runner[0]:-}'"; exit 1; }
readonly PATIENCE=60 # seconds

rm -rf "$work"
mkdir -p "$work"
(cd "$build" && "$cpack" -G NSIS -B "$work" >"$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
installer=$work/spectro-$version-win64.exe
[ -f "$installer" ] || { echo "no $installer"; exit 1; }

windows_path() { echo "Z:${1//\//\\}"; }
menu='%ProgramData%\Microsoft\Windows\Start Menu\Programs\spectro'
# The batch file's output, one line per step: what is there.
cat >"$work/check.bat" <<BAT
@echo off
"$(windows_path "$installer")" /S /D=C:\\spectro-test
echo installed %ERRORLEVEL%
for %%f in (C:\\spectro-test\\*) do echo file %%~nxf
if exist "$menu" pushd "$menu"
if exist "$menu" for %%f in (*.lnk) do echo entry %%~nxf
if exist "$menu" popd
C:\\spectro-test\\Uninstall.exe /S _?=C:\\spectro-test
echo uninstalled %ERRORLEVEL%
for %%f in (C:\\spectro-test\\*) do echo left %%~nxf
if exist "$menu" pushd "$menu"
if exist "$menu" for %%f in (*.lnk) do echo left %%~nxf
if exist "$menu" popd
BAT
output=$("${runner[@]}" cmd /c "$(windows_path "$work/check.bat")" | tr -d '\r' | sort)

expected="installed 0
uninstalled 0
file FONT-CREDIT.txt
file README-Windows.txt
file Uninstall.exe
entry README for Windows.lnk
entry Uninstall.lnk
left Uninstall.exe"
for program in $programs; do
  expected="$expected
file $program.exe"
  case "$program" in
    spectro_com*) expected="$expected
entry spectro (COM${program#spectro_com}).lnk" ;;
  esac
done
expected=$(echo "$expected" | sort)
if [ "$output" != "$expected" ]; then
  echo "under Wine:"
  echo "$output"
  echo "expected:"
  echo "$expected"
  exit 1
fi
echo "installed, with its Start-menu entries, and uninstalled"

# The probe's output so far (msvcrt writes CR LF).
probe_output() { tr -d '\r' <"$work/probe.out"; }
# Waits until a line of the probe's output matches the pattern $1.
wait_for_line() {
  local end=$((SECONDS + PATIENCE))
  until probe_output | grep -qE "^$1\$"; do
    [ "$SECONDS" -lt "$end" ] || { echo "no line '$1' from the probe:"; probe_output; return 1; }
    sleep 0.1
  done
}

"${runner[@]}" --display-file "$work/display" -- "$probe" "$(windows_path "$installer")" \
  >"$work/probe.out" 2>"$work/probe.err" &
runner_pid=$!
trap 'kill "$runner_pid" 2>/dev/null || true' EXIT
wait_for_line started
DISPLAY=$(cat "$work/display")
export DISPLAY
window=$(timeout "$PATIENCE" xdotool search --sync --onlyvisible --name '^spectro \(COM2\)$' | head -1)
xdotool windowfocus --sync "$window"
xdotool key --delay 50 F5
xdotool type --delay 150 RUN1
xdotool key --delay 50 Return
wait_for_line "saved in .*"
status=0
wait "$runner_pid" || status=$?
expected="second page: The font, &Next >
installed 0
started
saved in documents
uninstalled 0
program ended 0
left Uninstall.exe"
got=$(probe_output)
if [ "$status" -ne 0 ] || [ "$got" != "$expected" ]; then
  echo "used as a user would, under Wine (exit $status):"
  echo "$got"
  cat "$work/probe.err"
  echo "expected:"
  echo "$expected"
  exit 1
fi
echo "started from its Start-menu entry it saves into the user's Documents; uninstalled while it runs, it ends with 0"
