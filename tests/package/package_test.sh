#!/usr/bin/env bash
# The Debian package: built with CPack from this build tree, unpacked with
# dpkg-deb -x into a scratch root (never installed into the system), its files
# checked, lintian run on it, and its programs run from there. No program is
# ever left to open its default serial device: every run names SPECTRO_DEVICE,
# a pseudo-terminal of the installed simulator or a path that does not exist.
#
# usage: package_test.sh CPACK BUILD_DIR SCRATCH_PARENT VERSION WITH_TOOL
#   WITH_TOOL is 1 when the build has spectro_tool, else 0.
set -euo pipefail

if [ $# -ne 5 ]; then
  echo "usage: $0 CPACK BUILD_DIR SCRATCH_PARENT VERSION WITH_TOOL" >&2
  exit 2
fi
cpack=$1
build=$2
scratch_parent=$3
version=$4
with_tool=$5

for tool in dpkg dpkg-deb dpkg-parsechangelog lintian desktop-file-validate man xmllint readelf od \
  timeout; do
  if ! command -v "$tool" > /dev/null; then
    echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done

mkdir -p "$scratch_parent"
build=$(cd "$build" && pwd)
scratch=$(cd "$(mktemp -d "$scratch_parent/package_test.XXXXXX")" && pwd)
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2> /dev/null || true
    wait "$sim_pid" 2> /dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# ---- build the package ----
if ! (cd "$scratch" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out") \
  > "$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  echo "FAIL: cpack did not build the package" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)
deb="$scratch/out/spectro_${version}_${arch}.deb"
if [ ! -f "$deb" ]; then
  ls -l "$scratch/out" >&2 || true
  echo "FAIL: no $(basename "$deb")" >&2
  exit 1
fi
echo "built $(basename "$deb")"

# ---- control fields ----
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = spectro ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = science ] || fail "Section is '$(field Section)'"
maintainer_form='^[^<]+ <[^@>]+@[^>]+>$'
[[ "$(field Maintainer)" =~ $maintainer_form ]] ||
  fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
description=$(field Description)
[ "$(printf '%s\n' "$description" | wc -l)" -ge 3 ] ||
  fail "Description has no long description: $description"
depends=$(field Depends)
echo "Depends: $depends"
# The libraries the programs link, as dpkg-shlibdeps names their packages.
for package in libc6 libstdc++6 libgcc-s1 libsdl2-2.0-0 libpng16-16 libx11-6; do
  [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] ||
    fail "Depends lacks $package"
done
[[ "$depends" != *-dev* ]] || fail "Depends names a development package"

# ---- contents: exactly the expected files, owned by root ----
expected=(
  ./usr/bin/instrument_sim
  ./usr/bin/spectro_com1
  ./usr/bin/spectro_com2
  ./usr/share/applications/spectro_com1.desktop
  ./usr/share/applications/spectro_com2.desktop
  ./usr/share/icons/hicolor/scalable/apps/spectro.svg
  ./usr/share/man/man1/instrument_sim.1.gz
  ./usr/share/man/man1/spectro_com1.1.gz
  ./usr/share/man/man1/spectro_com2.1.gz
  ./usr/share/doc/spectro/changelog.gz
  ./usr/share/doc/spectro/copyright
)
programs=(spectro_com2 spectro_com1 instrument_sim)
pages=(spectro_com2 spectro_com1 instrument_sim)
if [ "$with_tool" = 1 ]; then
  expected+=(./usr/bin/spectro_tool ./usr/share/man/man1/spectro_tool.1.gz)
  programs+=(spectro_tool)
  pages+=(spectro_tool)
fi
dpkg-deb -c "$deb" > "$scratch/contents"
# perm owner size date time path [-> target]
awk '$1 !~ /^d/ { print $6 }' "$scratch/contents" | sort > "$scratch/files.actual"
printf '%s\n' "${expected[@]}" | sort > "$scratch/files.expected"
if ! diff -u "$scratch/files.expected" "$scratch/files.actual" > "$scratch/files.diff"; then
  cat "$scratch/files.diff" >&2
  fail "the package's files differ from the expected ones (- expected, + in the package)"
fi
while read -r perm owner _ _ _ path rest; do
  [ "$owner" = root/root ] || fail "$path is owned by $owner"
  case "$perm:$path" in
    d*) want=drwxr-xr-x ;;
    l*) want=lrwxrwxrwx ;;
    *:./usr/bin/*) want=-rwxr-xr-x ;;
    *) want=-rw-r--r-- ;;
  esac
  [ "$perm" = "$want" ] || fail "$path has mode $perm, not $want ${rest:+($rest)}"
done < "$scratch/contents"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"

# ---- lintian: Debian's own checks of a package, without an error ----
# Run as root it notes that it should not be; that note is not a finding.
lintian_rc=0
lintian --fail-on error --no-tag-display-limit "$deb" > "$scratch/lintian.out" 2>&1 || lintian_rc=$?
grep -v '^running with root privileges is not recommended!$' "$scratch/lintian.out" || true
[ "$lintian_rc" -eq 0 ] || fail "lintian found errors (exit code $lintian_rc)"

# ---- changelog: Debian's format, its newest entry this version ----
changelog="$root/usr/share/doc/spectro/changelog.gz"
if [ -f "$changelog" ]; then
  zcat "$changelog" > "$scratch/changelog"
  logged=$(dpkg-parsechangelog -l "$scratch/changelog" -S Version 2>&1) || true
  [ "$logged" = "$version" ] || fail "the changelog's newest entry is '$logged', not $version"
fi

# ---- programs: released binaries, found through the system's libraries ----
for program in "${programs[@]}"; do
  binary="$root/usr/bin/$program"
  [ -x "$binary" ] || { fail "no program $program"; continue; }
  if readelf -d "$binary" | grep -Eq 'RPATH|RUNPATH'; then
    fail "$program has a run path into a build tree: $(readelf -d "$binary" | grep -E 'RPATH|RUNPATH')"
  fi
  if readelf -S "$binary" | grep -q '\.symtab'; then fail "$program is not stripped"; fi
done

# ---- manual pages: compressed reproducibly, readable, without roff warnings ----
render_page() {
  LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat PAGER=cat man --warnings -E UTF-8 -l "$1"
}
for page in "${pages[@]}"; do
  file="$root/usr/share/man/man1/$page.1.gz"
  [ -e "$file" ] || { fail "no manual page $page(1)"; continue; }
  gzip -t "$file" || { fail "$page.1.gz is not gzip data"; continue; }
  # Magic, deflate, no flags (no file name), modification time 0.
  header=$(od -An -tx1 -N8 "$file" | tr -d ' \n')
  [ "$header" = 1f8b080000000000 ] || fail "$page.1.gz has a name or time in its header: $header"
  if ! render_page "$file" > "$scratch/$page.txt" 2> "$scratch/$page.err"; then
    fail "man -l $page.1.gz failed: $(cat "$scratch/$page.err")"
  elif [ -s "$scratch/$page.err" ]; then
    fail "man -l $page.1.gz warns: $(cat "$scratch/$page.err")"
  fi
  # The NAME section names the program.
  if ! sed -n '/^NAME/,/^[A-Z]/p' "$scratch/$page.txt" | grep -qw -- "$page"; then
    fail "the NAME section of $page(1) does not name $page"
  fi
  if ! zcat "$file" | grep -q "^\.TH [A-Z_0-9]* 1 .*\"spectro $version\""; then
    fail "$page(1) is not a section 1 page of spectro $version"
  fi
done
link=$(readlink "$root/usr/share/man/man1/spectro_com1.1.gz" || true)
[ "$link" = spectro_com2.1.gz ] || fail "spectro_com1.1.gz is not a link to spectro_com2.1.gz: '$link'"

# ---- desktop entries and icon ----
icon_dir="$root/usr/share/icons/hicolor/scalable/apps"
entry_value() { sed -n "s/^$2=//p" "$1" | head -n 1; }
for entry in "$root"/usr/share/applications/*.desktop; do
  name=$(basename "$entry")
  desktop-file-validate "$entry" > "$scratch/validate.out" 2>&1 || true
  [ ! -s "$scratch/validate.out" ] || fail "$name: $(cat "$scratch/validate.out")"
  [ "$(entry_value "$entry" Type)" = Application ] || fail "$name is not an application"
  [ "$(entry_value "$entry" Terminal)" = false ] || fail "$name runs in a terminal"
  [[ ";$(entry_value "$entry" Categories)" == *";Science;"* ]] || fail "$name is not in Science"
  exec_program=$(entry_value "$entry" Exec)
  exec_program=${exec_program%% *}
  [ "$exec_program" = "${name%.desktop}" ] || fail "$name starts $exec_program"
  [ -x "$root/usr/bin/$exec_program" ] || fail "$name starts $exec_program, which is not installed"
  icon=$(entry_value "$entry" Icon)
  [ -f "$icon_dir/$icon.svg" ] || fail "$name shows icon '$icon', which is not installed"
done
for program in spectro_com2 spectro_com1; do
  [ -f "$root/usr/share/applications/$program.desktop" ] || fail "no desktop entry for $program"
done
svg="$icon_dir/spectro.svg"
if ! xmllint --noout "$svg" 2> "$scratch/svg.err"; then
  fail "spectro.svg is not well-formed XML: $(cat "$scratch/svg.err")"
elif [ "$(xmllint --xpath 'concat(namespace-uri(/*), " ", local-name(/*))' "$svg")" != \
  "http://www.w3.org/2000/svg svg" ]; then
  fail "spectro.svg is not an SVG picture"
fi

# ---- the installed programs, run from the scratch root ----
# A clean environment: no display of any kind, a home of its own.
mkdir -p "$scratch/home" "$scratch/run"
run_clean() {
  (cd "$scratch/run" && timeout 30 env -i PATH=/usr/bin:/bin HOME="$scratch/home" LC_ALL=C.UTF-8 "$@")
}

help_rc=0
run_clean "$root/usr/bin/instrument_sim" --help > "$scratch/sim_help.out" 2>&1 || help_rc=$?
if [ "$help_rc" -ne 0 ] || ! grep -q '^usage: instrument_sim' "$scratch/sim_help.out"; then
  fail "instrument_sim --help: exit code $help_rc, $(head -n 3 "$scratch/sim_help.out")"
else
  # Every option the simulator lists is in its manual page.
  while read -r option; do
    grep -q -- "$option" "$scratch/instrument_sim.txt" ||
      fail "instrument_sim(1) lacks $option, which instrument_sim --help lists"
  done < <(grep -oE '^  --[a-z-]+' "$scratch/sim_help.out" | tr -d ' ')
fi

if [ "$with_tool" = 1 ]; then
  tool_rc=0
  run_clean "$root/usr/bin/spectro_tool" --version > "$scratch/tool.out" 2> "$scratch/tool.err" ||
    tool_rc=$?
  if [ "$tool_rc" -ne 0 ]; then
    fail "spectro_tool --version: exit code $tool_rc, $(cat "$scratch/tool.err")"
  elif ! grep -qF -- "$version" "$scratch/tool.out"; then
    fail "spectro_tool --version does not say $version: $(cat "$scratch/tool.out")"
  fi
  tool_rc=0
  run_clean "$root/usr/bin/spectro_tool" --no-such-option > /dev/null 2> "$scratch/tool.err" ||
    tool_rc=$?
  [ "$tool_rc" -eq 2 ] || fail "spectro_tool --no-such-option: exit code $tool_rc, not 2"
fi

# The simulator's pseudo-terminal, at a fixed path in the scratch directory.
device="$scratch/instrument"
(cd "$scratch/run" && exec env -i PATH=/usr/bin:/bin HOME="$scratch/home" \
  "$root/usr/bin/instrument_sim" --rate 0 --link "$device") > "$scratch/sim.out" 2> "$scratch/sim.err" &
sim_pid=$!
for _ in $(seq 100); do
  [ -L "$device" ] && [ -s "$scratch/sim.out" ] && break
  kill -0 "$sim_pid" 2> /dev/null || break
  sleep 0.1
done
if [ ! -L "$device" ] || [ "$(head -n 1 "$scratch/sim.out")" != "$device" ]; then
  fail "instrument_sim did not link its pseudo-terminal to $device: $(cat "$scratch/sim.out" "$scratch/sim.err")"
fi

# Without a display each deliverable writes one line about it to stderr and
# ends with exit code 1, after a line about the device when that is missing.
no_display_run() { # program device lines-expected
  local program=$1 run_device=$2 lines=$3 rc=0
  run_clean SPECTRO_DEVICE="$run_device" "$root/usr/bin/$program" \
    > "$scratch/run.out" 2> "$scratch/run.err" || rc=$?
  local what="$program with SPECTRO_DEVICE=$run_device and no display"
  [ "$rc" -eq 1 ] || fail "$what: exit code $rc, not 1; stderr: $(cat "$scratch/run.err")"
  [ ! -s "$scratch/run.out" ] || fail "$what: wrote to stdout: $(cat "$scratch/run.out")"
  [ "$(wc -l < "$scratch/run.err")" -eq "$lines" ] ||
    fail "$what: stderr is not $lines line(s): $(cat "$scratch/run.err")"
  if [ "$lines" -eq 2 ] && ! head -n 1 "$scratch/run.err" | grep -qF -- "$run_device"; then
    fail "$what: the first stderr line does not name the device: $(cat "$scratch/run.err")"
  fi
  if [ "$lines" -eq 1 ] && grep -qF -- "$run_device" "$scratch/run.err"; then
    fail "$what: complains about the device: $(cat "$scratch/run.err")"
  fi
  echo "$what: exit code $rc, stderr: $(tr '\n' '|' < "$scratch/run.err")"
}
for program in spectro_com2 spectro_com1; do
  if [ -L "$device" ]; then no_display_run "$program" "$device" 1; fi
  no_display_run "$program" "$scratch/no-such-device" 2
done

# The simulator ends on SIGTERM with its count.
if kill -0 "$sim_pid" 2> /dev/null; then
  kill -TERM "$sim_pid"
  sim_rc=0
  wait "$sim_pid" || sim_rc=$?
  sim_pid=""
  [ "$sim_rc" -eq 0 ] || fail "instrument_sim ended with exit code $sim_rc on SIGTERM"
  grep -q '^events sent: 0$' "$scratch/sim.out" ||
    fail "instrument_sim did not report its count: $(cat "$scratch/sim.out")"
  [ ! -e "$device" ] || fail "instrument_sim left its link $device behind"
else
  fail "instrument_sim ended early: $(cat "$scratch/sim.err")"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package checks passed"
