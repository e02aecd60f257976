# Shared by run.sh and test.sh: make sure the build tools and libraries are there, and configure
# and build one build directory.
set -euo pipefail

FELK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The Debian packages that provide what the build needs, installed when a check below fails.
FELK_PACKAGES=(cmake g++ make ninja-build pkg-config libncurses-dev libpng-dev libcairo2-dev
               libgtest-dev libbenchmark-dev tmux)
# For the tests only: the report is opened in a headless browser, and the fuzz harnesses need
# clang with libFuzzer; a test whose tool is missing is skipped, saying so.
FELK_TEST_PACKAGES=(chromium clang libclang-rt-14-dev)

# True when a C++ program using the named pkg-config modules (or -l libraries, for those that
# ship no .pc file) compiles and links; `includes` is the program's include lines.
felk_compiles() {
  local includes=$1; shift
  local flags=()
  local lib
  for lib in "$@"; do
    if pkg-config --exists "$lib" 2>/dev/null; then
      # shellcheck disable=SC2207
      flags+=($(pkg-config --cflags --libs "$lib"))
    else
      flags+=("-l$lib")
    fi
  done
  local dir
  dir=$(mktemp -d)
  printf '%b\nint main() { return 0; }\n' "$includes" >"$dir/probe.cc"
  local ok=0
  "${CXX:-c++}" -std=c++20 "$dir/probe.cc" -o "$dir/probe" "${flags[@]}" -pthread \
    >/dev/null 2>&1 || ok=1
  rm -rf "$dir"
  return $ok
}

# What is missing, by what the tools and libraries do rather than by package name.
felk_missing_tools() {
  command -v cmake >/dev/null || echo "cmake"
  command -v "${CXX:-c++}" >/dev/null || echo "a C++ compiler (c++)"
  command -v pkg-config >/dev/null || echo "pkg-config"
  command -v tmux >/dev/null || echo "tmux"
  if command -v "${CXX:-c++}" >/dev/null && command -v pkg-config >/dev/null; then
    felk_compiles '#include <ncurses.h>' ncursesw || echo "ncursesw (development files)"
    felk_compiles '#include <png.h>' libpng || echo "libpng (development files)"
    felk_compiles '#include <cairo.h>' cairo || echo "cairo (development files)"
    felk_compiles '#include <gtest/gtest.h>' gtest || echo "GoogleTest (development files)"
  fi
}

felk_install_packages() {
  local missing
  missing=$(felk_missing_tools)
  [ -z "$missing" ] && return 0
  echo "Missing for the build:" >&2
  echo "$missing" | sed 's/^/  /' >&2
  local packages=()
  local p
  for p in "${FELK_PACKAGES[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || packages+=("$p")
  done
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null && [ ${#packages[@]} -gt 0 ]; then
    echo "Installing the Debian build packages: ${packages[*]}" >&2
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${packages[@]}" >/dev/null
    missing=$(felk_missing_tools)
    [ -z "$missing" ] && return 0
    echo "Still missing after the install:" >&2
    echo "$missing" | sed 's/^/  /' >&2
  elif command -v apt-get >/dev/null && [ ${#packages[@]} -gt 0 ]; then
    echo "On Debian or Ubuntu, install them with:" >&2
    echo "  sudo apt-get install -y ${packages[*]}" >&2
  fi
  exit 1
}

# The test packages (all, or those named): installed when running as root, else named; never a
# reason to stop.
felk_install_test_packages() {
  local wanted=("$@")
  [ ${#wanted[@]} -eq 0 ] && wanted=("${FELK_TEST_PACKAGES[@]}")
  command -v dpkg >/dev/null || return 0
  local packages=()
  local p
  for p in "${wanted[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || packages+=("$p")
  done
  [ ${#packages[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    echo "Installing the Debian test packages: ${packages[*]}" >&2
    { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        "${packages[@]}" >/dev/null; } ||
      echo "Could not install ${packages[*]}: the tests that need them will be skipped" >&2
  else
    echo "Missing ${packages[*]} (the tests that need them will be skipped); install with:" >&2
    echo "  sudo apt-get install -y ${packages[*]}" >&2
  fi
}

# felk_build DIR [cmake options...]: configures (quietly unless it fails) and builds, showing
# the build's progress and its errors.
felk_build() {
  local dir=$1; shift
  local gen=()
  command -v ninja >/dev/null && [ ! -f "$dir/CMakeCache.txt" ] && gen=(-G Ninja)
  local log
  log=$(mktemp)
  if ! cmake -S "$FELK_ROOT" -B "$dir" "${gen[@]}" "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "Configuring $dir failed." >&2
    return 1
  fi
  rm -f "$log"
  cmake --build "$dir" -j "$(nproc)"
}
