#!/usr/bin/env bash
# Times the computation programs in the script console on a generated study of 10 i.v. groups
# of 100 subjects with 12 points each: felkbat fits all 1000 subjects (model 2, weight 1/C^2)
# with their moments, felkauto the 10 group means (3 models x 3 weights and the moments each).
# Prints subjects (or groups) per second. Then `felktool compute --batch` over the same 1000 i.v.
# subjects (model 2) and over 1000 two-compartment oral subjects (models 6 and 9), weight 1/C^2,
# in microseconds per subject (the whole run: reading, fits, statistics, moments, writing).
# Beside them it prints the figures of the development machine before the start search and
# the finish came in (commit d4e52d5) and the target for felktool compute on one core.
# Not run by the tests.
#   bench/batch_bench.sh [BUILD_DIR]      (default: build)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" --target felkbat felkauto felktool felk_bench_study >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bin/felk_bench_study"

# One core, as the target is stated for one core: the script pins itself, so that no taskset
# start is timed with the programs.
command -v taskset >/dev/null && taskset -cp 0 $$ >/dev/null

# Runs a program with the keys given, prints the elapsed seconds. The launcher that the program
# starts at its end finds no keys left and ends at once.
timed() {
  local program=$1 keys=$2 start end
  rm -f BENCH.out
  start=$(date +%s.%N)
  printf "$keys" | FELK_CONSOLE=script FELK_CLOCK='2026-12-22 10:30:00' \
    "$build/bin/$program" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

batch_keys="BENCH\ry"
for _ in $(seq 10); do batch_keys+="2\ry3y"; done
batch_s=$(timed felkbat "$batch_keys")
records=$(( $(stat -c %s BENCH.out) / 94 ))
printf 'felkbat:  1000 subjects in %.3f s = %.0f subjects/s (%d records written)\n' \
  "$batch_s" "$(echo "1000 / $batch_s" | bc -l)" "$records"

auto_s=$(timed felkauto "BENCH\ry")
records=$(( $(stat -c %s BENCH.out) / 94 ))
printf 'felkauto: 10 groups in %.3f s = %.1f groups/s (%d records written)\n' \
  "$auto_s" "$(echo "10 / $auto_s" | bc -l)" "$records"

# One felktool compute run over the study in the current folder, in microseconds per subject:
# the CPU time of the process (perf's task-clock, the mean of 10 runs) where perf can count it,
# else the elapsed time of one run.
if perf stat -x, -e task-clock true >/dev/null 2>&1; then
  measure="task-clock, mean of 10 runs"
else
  measure="elapsed time of one run"
fi
compute_us() {
  local batch=$1 start end
  if [ "$measure" != "elapsed time of one run" ]; then
    perf stat -r 10 -x, -e task-clock "$build/bin/felktool" compute BENCH --batch "$batch" 2>&1 >/dev/null |
      awk -F, '$3 == "task-clock" { print $1 }'
    return
  fi
  start=$(date +%s.%N)
  "$build/bin/felktool" compute BENCH --batch "$batch" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  echo "($end - $start) * 1000" | bc -l
}
iv_us=$(compute_us 2/3)
mkdir oral && cd oral && "$build/bin/felk_bench_study" 100 oral
m6_us=$(compute_us 6/3)
m9_us=$(compute_us 9/3)
printf 'felktool compute --batch (%s): model 2 %.1f us, model 6 %.1f us, model 9 %.1f us per subject; mean %.1f us\n' \
  "$measure" "$iv_us" "$m6_us" "$m9_us" "$(echo "($iv_us + $m6_us + $m9_us) / 3" | bc -l)"
printf '  before (d4e52d5, development machine): model 2 42 us, model 6 112 us, model 9 107 us; mean 87 us\n'
printf '  target: model 9 at most 30 us, mean at most 20 us\n'
