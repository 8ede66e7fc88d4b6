#!/usr/bin/env bash
# spectro_tool.exe under Wine against the Linux spectro_tool: the same
# conversions of the same files give the same bytes, and so does info.
# Usage: tool_equal_test.sh LINUX_TOOL WINDOWS_TOOL DATA_DIR WORK_DIR RUNNER...
# The Linux tool is the reference: without it the test fails.
# SPECTRO_WINE_PARALLEL: Wine runs at a time (4).
set -euo pipefail
linux_tool=$1 windows_tool=$2 data=$3 work=$4
shift 4
runner=("$@")

[ -x "$linux_tool" ] || { echo "no Linux spectro_tool at $linux_tool (make build makes it)"; exit 1; }
[ -f "$windows_tool" ] || { echo "no $windows_tool"; exit 1; }

rm -rf "$work"
mkdir -p "$work/in" "$work/linux" "$work/windows"
cp -p "$data"/*.SPC "$data"/*.dat "$data"/*.live "$work/in/"
cd "$work"

failures=0
# Wine runs at a time: each costs a second or so, mostly waiting.
parallel=${SPECTRO_WINE_PARALLEL:-4}
# compare NAME COMMAND...: "@" in an argument is the tool's own folder. The
# tool's stdout and exit code go into NAME.out and NAME.code there, and are
# compared with every file it wrote. The Wine runs go in the background.
compare() {
  local name=$1
  shift
  local linux_args=() windows_args=()
  for a in "$@"; do
    linux_args+=("${a//@/linux}")
    windows_args+=("${a//@/windows}")
  done
  local code=0
  "$linux_tool" "${linux_args[@]}" >"linux/$name.out" 2>/dev/null || code=$?
  echo "$code" >"linux/$name.code"
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  (
    code=0
    "${runner[@]}" "$windows_tool" "${windows_args[@]}" >"windows/$name.out" 2>/dev/null || code=$?
    echo "$code" >"windows/$name.code"
  ) &
}

for input in in/*.SPC in/*.dat in/*.live; do
  base=$(basename "${input%.*}")
  for format in spc dat csv spe n42; do
    [ "$format" = spc ] && [[ "$input" == *.SPC ]] && continue
    [ "$format" = dat ] && [[ "$input" == *.dat ]] && continue
    compare "$base-$format" convert "$input" "@/$base-$format.$format"
  done
  compare "$base-calibrated" convert "$input" "@/$base-calibrated.n42" --calibration 1.5,2.25,0.001
  compare "$base-peaks" convert "$input" "@/$base-peaks.spe" --peak 10=100 --peak 200=1900
  compare "$base-info" info "$input" --json --roi 3:90
  # net counts and limits
  compare "$base-net" net "$input" --roi 100:140 --sides 5 --json --sensitivity 1.5 \
    --sensitivity-uncertainty 0.1
  compare "$base-net-currie" net "$input" --roi 20:30 --sides 0,7 --continuum flat --currie --csv
done
# spectrum arithmetic, and net on a subtracted spectrum
compare sum sum in/long_515.SPC in/lf.dat @/sum.SPC
compare sum-overflow sum in/long_515.SPC in/long_515.SPC in/long_515.SPC in/long_515.SPC \
  in/long_515.SPC in/long_515.SPC @/overflow.SPC
compare subtract-csv subtract in/long_515.SPC in/cr.dat @/subtracted.csv
compare subtract-n42 subtract in/long_515.SPC in/cr.dat @/subtracted.n42
compare net-background net in/lf.dat --roi 50:60 --background in/cr.dat --k-alpha 2.326 --json
# The peak analysis: the same fits to the printed digit, and the same N42 results.
compare peaks-text peaks in/three_peaks.SPC --calibration 0,3.2
compare peaks-json peaks in/three_peaks.SPC --json --calibration 0,3.2 --n42 @/peaks.n42
compare peaks-csv peaks in/three_peaks.SPC --csv --tail 1.2 --at 170
compare peaks-lf peaks in/lf.dat --json
compare all-to-csv convert --to csv in/long_515.SPC in/lf.dat @
compare unknown-extension convert in/long_515.SPC @/x.xml
compare missing-input convert in/nosuch.SPC @/x.dat
wait

for file in linux/*; do
  other=windows/$(basename "$file")
  if [ ! -e "$other" ]; then
    echo "FAIL $(basename "$file"): written on Linux, not under Wine"
    failures=$((failures + 1))
  elif ! cmp -s "$file" "$other"; then
    echo "FAIL $(basename "$file"): the bytes differ"
    diff <(od -c "$file") <(od -c "$other") | head -10
    failures=$((failures + 1))
  fi
done
for file in windows/*; do
  [ -e "linux/$(basename "$file")" ] || {
    echo "FAIL $(basename "$file"): written under Wine only"
    failures=$((failures + 1))
  }
done
compared=$(ls linux | wc -l)
echo "$compared files and outputs compared, $failures differences"
[ "$compared" -gt 40 ] && [ "$failures" -eq 0 ]
