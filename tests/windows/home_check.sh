#!/usr/bin/env bash
# The home folder the Windows tests are given (HOME), as a sentinel for the
# developer's own: "seed DIR" makes it, holding one file; "check DIR" fails
# when the tests added, changed or removed anything in it (Wine's menu entries
# and icons, a save through a user folder that links to the home, ...).
# Usage: home_check.sh seed|check DIR
set -euo pipefail
mode=$1 home=$2
readonly MARK=.spectro-sentinel
readonly CONTENT="the Windows tests' home folder"

case "$mode" in
  seed)
    rm -rf "$home"
    mkdir -p "$home"
    echo "$CONTENT" >"$home/$MARK"
    ;;
  check)
    found=$(cd "$home" && find . -mindepth 1 ! -path "./$MARK" | sort)
    if [ -n "$found" ] || [ "$(cat "$home/$MARK" 2>/dev/null)" != "$CONTENT" ]; then
      echo "the tests touched their home folder $home:"
      echo "${found:-(its mark is gone or changed)}"
      exit 1
    fi
    echo "the home folder is as it was"
    ;;
  *)
    echo "usage: home_check.sh seed|check DIR" >&2
    exit 2
    ;;
esac
