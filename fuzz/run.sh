#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang, AddressSanitizer + UndefinedBehaviorSanitizer) in
# build-fuzz/ (or $FELK_FUZZ_BUILD) and runs them all at once, each in its own process:
#   fuzz/run.sh MINUTES     every harness for MINUTES minutes; new inputs are kept in
#                           build-fuzz/fuzz/corpus/HARNESS for the next run
#   fuzz/run.sh --runs N    every harness for a fixed number of inputs from a fresh corpus
#                           (N for the quick harnesses, fewer for the slow ones; test.sh uses it)
# Findings (crash-*, timeout-*, oom-*, leak-*) are written to build-fuzz/fuzz/findings/; a
# finding makes the script fail. Once mended, a finding's input belongs in
# fuzz/regressions/HARNESS/, which every run starts with. Without clang++ and libFuzzer it says so and stops with status
# 0 in --runs mode (so that test.sh goes on), 1 otherwise.
source "$(dirname "$0")/../scripts/common.sh"

usage() { echo "usage: fuzz/run.sh MINUTES | --runs N" >&2; exit 2; }
[ $# -ge 1 ] || usage
if [ "$1" = --runs ]; then
  [ $# -eq 2 ] && [[ $2 =~ ^[0-9]+$ ]] || usage
  runs=$2; minutes=""
else
  [ $# -eq 1 ] && [[ $1 =~ ^[0-9]+$ ]] || usage
  minutes=$1; runs=""
fi

harnesses=(title_fuzzer records_fuzzer number_fuzzer csv_import_fuzzer study_fuzzer journal_fuzzer
           compute_fuzzer)
# Inputs per second differ by a factor of a thousand (felkout runs whole screens): the slow
# harnesses take a share of N in --runs mode.
declare -A run_share=([title_fuzzer]=1 [records_fuzzer]=1 [number_fuzzer]=1
                      [csv_import_fuzzer]=10 [study_fuzzer]=100 [journal_fuzzer]=10
                      [compute_fuzzer]=100)

felk_install_test_packages clang libclang-rt-14-dev
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
  >"$probe/probe.cc"
if ! command -v clang++ >/dev/null ||
   ! clang++ -fsanitize=fuzzer "$probe/probe.cc" -o "$probe/probe" 2>/dev/null; then
  echo "== fuzz harnesses SKIPPED: clang++ with libFuzzer (libclang-rt-dev) is not available"
  [ -n "$runs" ] && exit 0
  exit 1
fi

dir=${FELK_FUZZ_BUILD:-$FELK_ROOT/build-fuzz}
echo "== fuzz harnesses: building in $dir"
if [ ! -f "$dir/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$FELK_ROOT" -B "$dir" -G Ninja -DFELK_FUZZ=ON -DFELK_SANITIZE=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$dir" -j "$(nproc)" --target felk_fuzzers felktool felk_examples >/dev/null

out=$dir/fuzz
"$FELK_ROOT/fuzz/make_seeds.sh" "$dir" "$out/seeds"
rm -rf "$out/findings"
mkdir -p "$out/findings" "$out/logs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

pids=()
for h in "${harnesses[@]}"; do
  corpus=$out/corpus/$h
  if [ -n "$runs" ]; then
    rm -rf "$corpus"
    limit=(-runs=$(( (runs + run_share[$h] - 1) / run_share[$h] )) -seed=1)
  else
    limit=(-max_total_time=$((minutes * 60)))
  fi
  mkdir -p "$corpus"
  # Inputs of past findings, kept in fuzz/regressions/HARNESS, are run first with the seeds.
  inputs=("$out/seeds/$h")
  [ -d "$FELK_ROOT/fuzz/regressions/$h" ] && inputs+=("$FELK_ROOT/fuzz/regressions/$h")
  "$out/$h" "${limit[@]}" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$out/findings/$h-" "$corpus" "${inputs[@]}" >"$out/logs/$h.log" 2>&1 &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

failed=0
printf '%-20s %12s %8s %8s\n' harness executions crashes timeouts
for h in "${harnesses[@]}"; do
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/logs/$h.log" | tail -1)
  crashes=$(find "$out/findings" -name "$h-crash-*" -o -name "$h-oom-*" -o -name "$h-leak-*" \
            -o -name "$h-deadly-*" | wc -l)
  timeouts=$(find "$out/findings" -name "$h-timeout-*" | wc -l)
  printf '%-20s %12s %8s %8s\n' "$h" "${execs:-?}" "$crashes" "$timeouts"
  if [ -z "$execs" ] || [ "$crashes" -gt 0 ] || [ "$timeouts" -gt 0 ]; then
    failed=1
    echo "   see $out/logs/$h.log" >&2
  fi
done
exit $failed
