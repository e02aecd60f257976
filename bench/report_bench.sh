#!/usr/bin/env bash
# Times felktool report on the generated benchmark study of 1000 subjects (10 i.v. groups of
# 100, computed with --auto and --batch 2/3): the whole report, and the report whose record
# pages --records limits to the groups' mean data. Prints seconds and peak memory (from
# /usr/bin/time -v) on all cores and on one core, against the targets of 5 s and 50 MB.
# Not run by the tests.
#   bench/report_bench.sh [BUILD_DIR]      (default: build)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" --target felktool felk_bench_study >/dev/null
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bin/felk_bench_study"
# Status 1: some fits failed, which their records say; the report shows them as such.
"$build/bin/felktool" compute BENCH --auto --batch 2/3 >/dev/null 2>&1 || [ $? -eq 1 ]

# run LABEL [taskset...] -- felktool arguments
run() {
  local label=$1; shift
  local pin=()
  while [ "$1" != "--" ]; do pin+=("$1"); shift; done
  shift
  /usr/bin/time -v "${pin[@]}" "$build/bin/felktool" report BENCH "$@" >/dev/null 2>time.txt
  local seconds kb
  seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); s = 0;
                        for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s}' time.txt)
  kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' time.txt)
  local verdict=ok
  awk -v s="$seconds" -v k="$kb" 'BEGIN { exit !(s < 5 && k < 50 * 1024) }' || verdict=OVER
  printf '%-40s %6.2f s %6.1f MB  page %6.1f MB  %s\n' "$label" "$seconds" \
    "$(echo "$kb / 1024" | bc -l)" "$(echo "$(stat -c %s BENCH.html) / 1048576" | bc -l)" "$verdict"
}

one=()
command -v taskset >/dev/null && one=(taskset -c 0)
echo "felktool report, 1000 subjects, 2100 records ($(nproc) cores):"
run "whole report, all cores" --
run "whole report, one core" "${one[@]}" --
run "--records 1-100, all cores" -- --records 1-100
run "--records 1-100, one core" "${one[@]}" -- --records 1-100
