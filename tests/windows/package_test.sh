#!/usr/bin/env bash
# The Windows zip: made with CPack from this build, it holds the programs
# built, each with its icon and version information, the README for Windows
# users and the font's credit, and the tool unpacked from it runs under Wine
# with no DLL beside it.
# Usage: package_test.sh CPACK BUILD_DIR WORK_DIR VERSION PROGRAMS RUNNER...
set -euo pipefail
cpack=$1 build=$2 work=$3 version=$4 programs=$5
shift 5
runner=("$@")

rm -rf "$work"
mkdir -p "$work/unpacked"
(cd "$build" && "$cpack" -G ZIP -B "$work" >"$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
zip=$work/spectro-$version-win64.zip
[ -f "$zip" ] || { echo "no $zip"; exit 1; }
(cd "$work/unpacked" && unzip -q "$zip")

expected="FONT-CREDIT.txt README-Windows.txt"
for program in $programs; do expected="$expected $program.exe"; done
found=$(cd "$work/unpacked" && ls | sort | tr '\n' ' ')
want=$(echo "$expected" | tr ' ' '\n' | sort | tr '\n' ' ')
[ "$found" = "$want" ] || { echo "the zip holds: $found; expected: $want"; exit 1; }
for text in FONT-CREDIT.txt README-Windows.txt; do
  # Every line ends in CR LF.
  if grep -q $'[^\r]$' "$work/unpacked/$text" || ! grep -q $'\r$' "$work/unpacked/$text"; then
    echo "$text has lines without CR LF"
    exit 1
  fi
done
grep -q "VileR" "$work/unpacked/FONT-CREDIT.txt"
grep -q "SPECTRO_DEVICE" "$work/unpacked/README-Windows.txt"
grep -q 'LOCALAPPDATA%\\spectro\\last-COM2.SPC' "$work/unpacked/README-Windows.txt"

# Each program carries the package's icon, from 16 to 256 pixels, and its
# version information (icoutils reads them).
for exe in "$work"/unpacked/*.exe; do
  name=$(basename "$exe" .exe)
  wrestool -x -t14 "$exe" >"$work/$name.ico"
  sizes=$(icotool -l "$work/$name.ico" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n | tr '\n' ' ')
  [ "$sizes" = "16 24 32 48 64 256 " ] || { echo "$name.exe has the icon sizes: $sizes"; exit 1; }
  info=$(wrestool -x --raw -t16 "$exe" | iconv -f UTF-16LE -t UTF-8 -c | tr -d '\0')
  for want in ProductNamespectro "ProductVersion$version" "FileVersion$version" \
    "OriginalFilename$name.exe" "CompanyNamethe spectro developers"; do
    case "$info" in
      *"$want"*) ;;
      *) echo "$name.exe: no $want in its version information"; exit 1 ;;
    esac
  done
done

# Static: only DLLs of Windows itself are imported.
for exe in "$work"/unpacked/*.exe; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
  for dll in $dlls; do
    case "$dll" in
      kernel32.dll | user32.dll | gdi32.dll | winmm.dll | shell32.dll | advapi32.dll | msvcrt.dll | \
        ws2_32.dll | ole32.dll | comdlg32.dll) ;;
      mswsock.dll) ;; # Windows' own Winsock provider: spectro_tool serve's AcceptEx
      *) echo "$(basename "$exe") needs $dll"; exit 1 ;;
    esac
  done
done

version_line=$(cd "$work/unpacked" && "${runner[@]}" spectro_tool.exe --version | tr -d '\r')
case "$version_line" in
  *"$version"*) echo "unpacked spectro_tool.exe: $version_line" ;;
  *) echo "spectro_tool.exe --version said: $version_line"; exit 1 ;;
esac
