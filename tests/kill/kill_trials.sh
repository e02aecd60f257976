#!/usr/bin/env bash
# Kills the programs that change a study at random moments and checks what the next program to
# start finds. Not run by the tests (it takes minutes).
#
#   tests/kill/kill_trials.sh [BUILD_DIR] [TRIALS] [CHANGE...]   (default: build, 200, all)
#
# On the benchmark study BENCH of 10 groups of 200 subjects (2,000 subjects; SUBJECTS_PER_GROUP
# sets another number), for each of: append a subject to group 1 (felkin), delete group 3
# (felkin), felktool import --replace of a CSV file of as many subjects, felkbat over every
# subject, felktool compute --auto --batch, and the import --replace followed by felktool
# summary, report or plot instead of show (import+summary, import+report, import+plot): the
# change is run once to its end to learn the files it gives and how long it takes; then, TRIALS
# times, it is started on a fresh copy of the study and sent SIGKILL at a random moment within
# that time, and the next program (felktool show unless named) is run. Prints, per change, how
# many studies are then not exactly the old one nor exactly the new one (their title and data,
# or results, disagree) and how many temporary files were left. The target is 0 and 0.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
trials=${2:-200}
shift $(( $# > 2 ? 2 : $# ))
changes=("$@")
[ ${#changes[@]} -gt 0 ] ||
  changes=(append delete import felkbat compute import+summary import+report import+plot)
per_group=${SUBJECTS_PER_GROUP:-200}
subjects=$((per_group * 10))
cmake --build "$build" --target felkin felkbat felktool felk felk_bench_study >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export FELK_CONSOLE=script FELK_CLOCK='2026-12-22 10:30:00'

# The study before every change: BENCH with results of felkbat (model 1, weight 1).
mkdir "$work/old"
(
  cd "$work/old"
  "$build/bin/felk_bench_study" "$per_group"
  keys="BENCH\ry"
  for _ in $(seq 10); do keys+="1\ry1y"; done
  printf "$keys" | "$build/bin/felkbat" >/dev/null 2>&1 || true
  # As many subjects of 12 points in 10 groups, for import --replace.
  awk -v subjects="$subjects" 'BEGIN {
    print "ID,GROUP,TIME,CONC,DOSE"
    split(".25 .5 .75 1 1.5 2 3 4 6 8 10 12", t, " ")
    for (id = 1; id <= subjects; ++id) {
      g = int((id - 1) / (subjects / 10)) + 1
      for (k = 1; k <= 12; ++k)
        printf "%d,%d,%s,%.4f,%d\n", id, g, t[k], g * (9 * exp(-1.2 * t[k]) + 2 * exp(-0.15 * t[k])) * (1 + (id % 37) / 500), 100 * g
    }
  }' >new.csv
)

append_keys='4y\rBENCH\r2y\r1\r1\r8\r\r8.5    \r\r6.4    \r\r3.9    \r\r1.9    \r\r0.95    \r\r0.61    \r\r0.41    \r\r0.18    \r\ry8y\r'
delete_keys='5y\rBENCH\r1y\ry3y8y\r'
batch_keys="BENCH\ry"
for _ in $(seq 10); do batch_keys+="2\ry3y"; done

printf "$append_keys" >"$work/append.keys"
printf "$delete_keys" >"$work/delete.keys"
printf "$batch_keys" >"$work/felkbat.keys"

# run_change NAME: the change in the current folder. It replaces the (sub)shell it runs in, so
# that started with & its process id is the program's own.
run_change() {
  case $1 in
    append | delete) exec "$build/bin/felkin" <"$work/$1.keys" >/dev/null 2>&1 ;;
    import | import+*) exec "$build/bin/felktool" import new.csv --name BENCH --route iv --replace \
              >/dev/null 2>&1 ;;
    felkbat) exec "$build/bin/felkbat" <"$work/felkbat.keys" >/dev/null 2>&1 ;;
    compute) exec "$build/bin/felktool" compute BENCH --auto --batch 2/3 >/dev/null 2>&1 ;;
  esac
}

# next_program NAME: the program that starts after the change, in the current folder.
next_program() {
  case $1 in
    import+summary) "$build/bin/felktool" summary BENCH ;;
    import+report) "$build/bin/felktool" report BENCH --records 1-20 ;;
    import+plot) "$build/bin/felktool" plot BENCH --record 1 --kind lambdaz --output p.svg ;;
    *) "$build/bin/felktool" show BENCH ;;
  esac
}

fresh() {
  rm -rf "$1"
  cp -r "$work/old" "$1"
}

# The study's own files, one checksum line each (the backups are not part of the change).
study_sum() {
  (cd "$1" && for f in BENCH.TIT BENCH.INP BENCH.out; do
    if [ -e "$f" ]; then echo "$f $(md5sum <"$f")"; else echo "$f missing"; fi
  done)
}

old_sum=$(study_sum "$work/old")
printf '%-15s %8s %8s %8s %14s %12s\n' change trials old new "neither (bad)" "temp files"
for name in "${changes[@]}"; do
  fresh "$work/new"
  start=$(date +%s%N)
  (cd "$work/new" && run_change "$name") || true
  duration_ns=$(( $(date +%s%N) - start ))
  new_sum=$(study_sum "$work/new")
  if [ "$new_sum" = "$old_sum" ]; then echo "$name changed nothing" >&2; exit 1; fi
  n_old=0 n_new=0 n_bad=0 n_temp=0
  for _ in $(seq "$trials"); do
    dir="$work/trial"
    fresh "$dir"
    cd "$dir"
    run_change "$name" &
    pid=$!
    cd "$work"
    delay_ns=$(( (RANDOM * 32768 + RANDOM) % (duration_ns + 1) ))
    sleep "$(printf '%d.%09d' $((delay_ns / 1000000000)) $((delay_ns % 1000000000)))"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    (cd "$dir" && next_program "$name" >/dev/null 2>&1) || true
    sum=$(study_sum "$dir")
    if [ "$sum" = "$old_sum" ]; then n_old=$((n_old + 1));
    elif [ "$sum" = "$new_sum" ]; then n_new=$((n_new + 1));
    else n_bad=$((n_bad + 1)); fi
    n_temp=$((n_temp + $(find "$dir" -maxdepth 1 -name '.felk-*' | wc -l)))
  done
  printf '%-15s %8d %8d %8d %14d %12d   (run of %d ms)\n' "$name" "$trials" "$n_old" "$n_new" \
    "$n_bad" "$n_temp" $((duration_ns / 1000000))
done
