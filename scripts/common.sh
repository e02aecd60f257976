# Shared by run.sh and test.sh: make sure the Debian build packages are there, and configure
# and build one build directory.
set -euo pipefail

FELK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
FELK_PACKAGES=(cmake g++ make ninja-build pkg-config libncurses-dev libpng-dev libcairo2-dev
               libgtest-dev libbenchmark-dev tmux)
# For the tests only: the report is opened in a headless browser, and that test is skipped
# (saying so) when the browser cannot be installed.
FELK_TEST_PACKAGES=(chromium)

# felk_missing PACKAGE...: the ones dpkg does not know as installed.
felk_missing() {
  local p
  for p in "$@"; do dpkg -s "$p" >/dev/null 2>&1 || echo "$p"; done
}

felk_can_install() { [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; }

felk_install_test_packages() {
  local missing
  missing=$(felk_missing "${FELK_TEST_PACKAGES[@]}" | tr '\n' ' ')
  [ -z "$missing" ] && return 0
  if felk_can_install; then
    echo "Installing missing test packages: $missing" >&2
    apt-get update -qq || true
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null ||
      echo "Could not install $missing: the browser test will be skipped" >&2
  else
    echo "Missing test packages (the browser test will be skipped): sudo apt-get install -y $missing" >&2
  fi
}

felk_install_packages() {
  local missing
  missing=$(felk_missing "${FELK_PACKAGES[@]}" | tr '\n' ' ')
  [ -z "$missing" ] && return 0
  if felk_can_install; then
    echo "Installing missing build packages: $missing" >&2
    apt-get update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
  else
    echo "Missing build packages. Install them with:" >&2
    echo "  sudo apt-get install -y $missing" >&2
    exit 1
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
