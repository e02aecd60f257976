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

# felk_install_missing REQUIRED WHAT PACKAGES...: installs the missing packages when the script
# runs as root; otherwise names the apt-get line, and stops the script if REQUIRED is "yes".
felk_install_missing() {
  local required=$1 what=$2
  shift 2
  local missing
  missing=($(felk_missing_packages "$@"))
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    echo "Installing missing $what: ${missing[*]}" >&2
    { apt-get update -qq &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null; } ||
      [ "$required" = no ]
  else
    echo "Missing $what. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    [ "$required" = no ] || exit 1
  fi
}

felk_install_packages() {
  felk_install_missing yes "build packages" "${FELK_PACKAGES[@]}"
}

felk_install_fuzz_packages() {
  command -v dpkg >/dev/null || return 0
  felk_install_missing no "packages of the fuzz harnesses" "${FELK_FUZZ_PACKAGES[@]}"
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
