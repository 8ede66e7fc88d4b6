#!/usr/bin/env bash
# The NSIS installer under Wine: installed silently it puts the programs, the
# README and the font's credit into the folder, the Start-menu entries (one
# for each program, the README, the uninstaller) into the Start menu, and its
# uninstaller takes them away again.
# Usage: installer_test.sh CPACK BUILD_DIR WORK_DIR VERSION PROGRAMS RUNNER...
set -euo pipefail
cpack=$1 build=$2 work=$3 version=$4 programs=$5
shift 5
runner=("$@")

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
