# Shared settings of the project's scripts.
ORVANE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# The cache of fetched sources and cross-built libraries lives outside git.
ORVANE_CACHE=${ORVANE_CACHE:-$HOME/.cache/orvane-setup}
export ORVANE_ROOT ORVANE_CACHE
say() { printf '[orvane] %s\n' "$*" >&2; }
die() { printf '[orvane] error: %s\n' "$*" >&2; exit 1; }

# The one configure step of a Windows (MinGW-w64 i686) build folder, used by
# scripts/build, the Wine scenarios' loopback settings and releases. A folder
# configured before is left as it is unless settings are given, which are
# then applied to it.
configure_win32() { # build-dir [-DNAME=VALUE ...]
  local dir=$1; shift
  local generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$ORVANE_ROOT" -B "$dir" "${generator[@]}" -DORVANE_CACHE="$ORVANE_CACHE" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$ORVANE_ROOT/cmake/mingw-i686-posix.cmake" \
      "$@" >/dev/null
  elif [ "$#" -gt 0 ]; then
    cmake "$dir" "$@" >/dev/null
  fi
}
