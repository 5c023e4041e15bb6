#!/usr/bin/env bash
# The dev scripts' build step stops them when the build fails: a compiler error must not let the
# test command go on to run the programs left from an earlier build.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/tree"
touch "$work/tree/CMakeCache.txt"
# A cmake that configures and then fails the build, as one with a compile error does.
cat > "$work/bin/cmake" <<'FAKE'
#!/bin/sh
[ "$1" = "--build" ] && exit 3
exit 0
FAKE
chmod +x "$work/bin/cmake"
for targets in "" "some_target"; do
  status=0
  PATH="$work/bin:$PATH" LUMIVAR_TARGETS="$targets" bash -c '
    set -euo pipefail
    source "$1/dev/common.sh"
    lumivar_phase build lumivar_build "$2/tree"
    echo "the script went on after the failed build"
    exit 0' _ "$1" "$work" > "$work/out" 2>&1 || status=$?
  if [ "$status" -eq 0 ] || grep -q "went on" "$work/out"; then
    echo "a failed build (targets '${targets}') let the script go on:"; cat "$work/out"; exit 1
  fi
done
echo "a failed build stops the script"
