#!/usr/bin/env bash
# Builds and runs every test twice: once plain, once with AddressSanitizer and
# UndefinedBehaviorSanitizer. Warnings are errors. Then every fuzz harness runs for a fixed
# number of inputs, where clang with libFuzzer is available (fuzz/run.sh). In a git checkout it
# fails when the tests leave the checkout changed.
source "$(dirname "$0")/scripts/common.sh"
felk_install_packages
felk_install_test_packages
jobs=$(nproc)

in_git=false
git -C "$FELK_ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1 && in_git=true
checkout_state() { git -C "$FELK_ROOT" status --porcelain; }
$in_git && before=$(checkout_state)

echo "== plain build"
felk_build "$FELK_ROOT/build" -DFELK_WERROR=ON -DFELK_SANITIZE=OFF
(cd "$FELK_ROOT/build" && ctest -j "$jobs" --output-on-failure)

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$FELK_ROOT/scripts/lsan.supp
felk_build "$FELK_ROOT/build-asan" -DFELK_WERROR=ON -DFELK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
(cd "$FELK_ROOT/build-asan" && ctest -j "$jobs" --output-on-failure)

echo "== fuzz harnesses, a fixed number of inputs each"
"$FELK_ROOT/fuzz/run.sh" --runs 20000

if $in_git; then
  after=$(checkout_state)
  if [ "$after" != "$before" ]; then
    echo "The test run changed the checkout:" >&2
    diff <(echo "$before") <(echo "$after") >&2 || true
    exit 1
  fi
fi
echo "== all tests passed"
