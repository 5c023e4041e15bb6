# Shared by the dev scripts: configure and build one build tree.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# LUMIVAR_JOBS caps parallel compiles where several builds share one machine.
jobs=${LUMIVAR_JOBS:-$(nproc 2>/dev/null || echo 8)}
# The compiler cache keys on paths relative to the checkout, so clones at other paths share it.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}

# lumivar_phase <name> <command...>: runs the command and reports its wall and CPU time.
lumivar_phase() {
  local name=$1; shift
  local t0=$SECONDS status=0 before after
  before=$(lumivar_cpu_ticks)
  "$@" || status=$?
  after=$(lumivar_cpu_ticks)
  printf 'time: %-9s %5d s wall, %6.0f s CPU\n' "$name" $((SECONDS - t0)) \
    "$(awk -v a="$after" -v b="$before" -v hz="$(getconf CLK_TCK)" 'BEGIN { print (a - b) / hz }')" >&2
  return $status
}

# User and system time of this shell's finished children, in clock ticks.
lumivar_cpu_ticks() {
  awk '{ print $16 + $17 }' /proc/$$/stat
}

# lumivar_build <build dir> <cmake args...>
# LUMIVAR_TARGETS, when set, names the only targets built.
# A tree is configured once with the generator found then (ninja once the setup installed it),
# and again only with the arguments given; a tree made by another compiler is made afresh.
lumivar_build() {
  local dir=$1; shift
  local cxx=${CXX:-}
  if [ -n "$cxx" ] && [ -f "$dir/CMakeCache.txt" ] &&
     ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=$(command -v "$cxx")\$" "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    local generator=()
    command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
    cmake -S "$root" -B "$dir" "${generator[@]}" "$@" >/dev/null || return
  else
    cmake -S "$root" -B "$dir" "$@" >/dev/null || return
  fi
  # Each step says its own failure: the callers run this where errexit does not reach.
  cmake --build "$dir" -j "$jobs" ${LUMIVAR_TARGETS:+--target $LUMIVAR_TARGETS} || return
  if [ -n "${LUMIVAR_TARGETS:-}" ]; then lumivar_relink_stale "$dir" || return; fi
}

# lumivar_relink_stale <build dir>: a build limited by LUMIVAR_TARGETS may change the shared
# library of the program's code under programs it did not build; those already built are built
# again (a relink, their objects unchanged), so that no later ctest runs one against a library it
# was not linked with.
lumivar_relink_stale() {
  local dir=$1 code=$1/liblumivar_code.so stale=() f
  [ -f "$code" ] || return 0
  while IFS= read -r -d '' f; do
    readelf -d "$f" 2>/dev/null | grep -q 'NEEDED.*\[liblumivar_code\.so\]' && stale+=("$(basename "$f")")
  done < <(find "$dir" -path "$dir/CMakeFiles" -prune -o -type f -perm -u+x ! -name '*.so' ! -newer "$code" -print0)
  [ ${#stale[@]} -eq 0 ] && return 0
  echo "lumivar_build: rebuilding the programs older than the program's shared code: ${stale[*]}" >&2
  cmake --build "$dir" -j "$jobs" --target "${stale[@]}"
}
