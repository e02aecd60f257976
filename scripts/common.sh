# Shared by run.sh and test.sh: make sure the Debian build packages are there, and configure
# and build one build directory.
set -euo pipefail

FELK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
FELK_PACKAGES=(cmake g++ make ninja-build pkg-config libncurses-dev libpng-dev libgtest-dev
               libbenchmark-dev tmux)

# For the fuzz harnesses that test.sh runs (clang with libFuzzer); without them that step is
# skipped, so they are installed when the script runs as root and only named otherwise.
FELK_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

felk_missing_packages() {
  local p
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || echo "$p"
  done
}

felk_can_install() {
  [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null
}

felk_install_packages() {
  local missing
  missing=($(felk_missing_packages "${FELK_PACKAGES[@]}"))
  [ ${#missing[@]} -eq 0 ] && return 0
  if felk_can_install; then
    echo "Installing missing build packages: ${missing[*]}" >&2
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "Missing build packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
}

felk_install_fuzz_packages() {
  command -v dpkg >/dev/null || return 0
  local missing
  missing=($(felk_missing_packages "${FELK_FUZZ_PACKAGES[@]}"))
  [ ${#missing[@]} -eq 0 ] && return 0
  if felk_can_install; then
    echo "Installing the packages of the fuzz harnesses: ${missing[*]}" >&2
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null || true
  else
    echo "The fuzz harnesses need: sudo apt-get install -y ${missing[*]}" >&2
  fi
}

# felk_build DIR [cmake options...]
felk_build() {
  local dir=$1; shift
  local gen=()
  command -v ninja >/dev/null && gen=(-G Ninja)
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$FELK_ROOT" -B "$dir" "${gen[@]}" "$@" >/dev/null
  else
    cmake -S "$FELK_ROOT" -B "$dir" "$@" >/dev/null
  fi
  cmake --build "$dir" -j "$(nproc)"
}
