#!/usr/bin/env bash
# Builds and runs every test twice: once plain, once with AddressSanitizer and
# UndefinedBehaviorSanitizer. Warnings are errors.
source "$(dirname "$0")/scripts/common.sh"
felk_install_packages
felk_install_test_packages
jobs=$(nproc)

echo "== plain build"
felk_build "$FELK_ROOT/build" -DFELK_WERROR=ON -DFELK_SANITIZE=OFF
(cd "$FELK_ROOT/build" && ctest -j "$jobs" --output-on-failure)

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$FELK_ROOT/scripts/lsan.supp
felk_build "$FELK_ROOT/build-asan" -DFELK_WERROR=ON -DFELK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
(cd "$FELK_ROOT/build-asan" && ctest -j "$jobs" --output-on-failure)
