# Shared by the dev scripts: configure and build one build tree.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# LUMIVAR_JOBS caps parallel compiles where several builds share one machine.
jobs=${LUMIVAR_JOBS:-$(nproc 2>/dev/null || echo 8)}
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)

# lumivar_build <build dir> <cmake args...>
lumivar_build() {
  local dir=$1; shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$dir" "${generator[@]}" "$@"
  else
    cmake -S "$root" -B "$dir" "$@" >/dev/null
  fi
  cmake --build "$dir" -j "$jobs"
}
