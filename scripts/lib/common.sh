# Shared settings of the project's scripts.
ORVANE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# The cache of fetched sources and cross-built libraries lives outside git.
ORVANE_CACHE=${ORVANE_CACHE:-$HOME/.cache/orvane-setup}
export ORVANE_ROOT ORVANE_CACHE
say() { printf '[orvane] %s\n' "$*" >&2; }
die() { printf '[orvane] error: %s\n' "$*" >&2; exit 1; }
