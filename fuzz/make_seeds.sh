#!/usr/bin/env bash
# fuzz/make_seeds.sh BUILD_DIR OUT_DIR: seed corpora for every harness, made from the example
# studies (BUILD_DIR/examples, computed here with BUILD_DIR/bin/felktool) and the example data.
set -euo pipefail
build=$(cd "$1" && pwd)
out=$2
root=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$out"
mkdir -p "$out"/{title_fuzzer,records_fuzzer,number_fuzzer,csv_import_fuzzer,study_fuzzer,journal_fuzzer,compute_fuzzer}
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The examples with results: every model of the route for the mean data, one for the subjects.
cp "$build"/examples/*.TIT "$build"/examples/*.INP "$work"/
(cd "$work" &&
  "$build/bin/felktool" compute DIGOXIN --auto --batch 2/1 >/dev/null &&
  "$build/bin/felktool" compute GENTAMIC --auto --batch 5/2 >/dev/null &&
  "$build/bin/felktool" compute THEOPHYL --auto --batch 8/3 >/dev/null)

for study in DIGOXIN GENTAMIC THEOPHYL; do
  cp "$work/$study.TIT" "$out/title_fuzzer/$study"
  split -b 300 -d "$work/$study.INP" "$out/records_fuzzer/$study-data-"
  split -b 94 -d "$work/$study.OUT" "$out/records_fuzzer/$study-results-"
  { cat "$work/$study.TIT"; printf '\n@INP@\n'; cat "$work/$study.INP"
    printf '\n@OUT@\n'; cat "$work/$study.OUT"; } >"$work/$study.study"
  # The size chooses felkout's screen and the simplified system: 14 sizes take every choice.
  for extra in 0 1 2 3 4 5 6 7 8 9 10 11 12 13; do
    { cat "$work/$study.study"; head -c "$extra" /dev/zero; } >"$out/study_fuzzer/$study-$extra"
  done
done

# Studies to compute (the size chooses --auto and the batch model and weight), with and
# without old results.
for study in GENTAMIC THEOPHYL; do
  for extra in 0 1 5 13 27 54; do
    { cat "$work/$study.TIT"; printf '\n@INP@\n'; cat "$work/$study.INP"; head -c "$extra" /dev/zero
    } >"$out/compute_fuzzer/$study-$extra"
  done
  cp "$work/$study.study" "$out/compute_fuzzer/$study-old-results"
done

# Journals: whole ones of each kind, and one that names a file outside the study.
journal() { printf 'felk study change 1\nstudy S\nwhat %s\n' "$1"; shift; printf '%s\n' "$@" end; }
journal "import --replace" "rename .felk-S.INP-1-7.tmp S.INP" "rename .felk-S.TIT-1-8.tmp S.TIT" \
  "remove S.OUT" >"$out/journal_fuzzer/import"
journal append "rename .felk-S.INP-1-7.tmp S.INP" >"$out/journal_fuzzer/append"
journal "new study" "rename .felk-S.OUT-1-9.tmp S.OUT" "remove S.IDS" >"$out/journal_fuzzer/linked"
journal "import" "rename .felk-S.INP-1-7.tmp ../S.INP" "remove keep/x" >"$out/journal_fuzzer/outside"

# Numbers: every distinct one of the example data, and the edges of single precision.
i=0
for word in $(grep -hv '^#' "$root"/examples/*.data.txt | tr -s ' :' '\n\n' | sort -u | head -60) \
            1e39 -1e39 1e-45 1.2e-38 3.4e38 1.701412E+38 0 -0 .5E-3 1D2 ' 12 ' 1e; do
  printf '%s' "$word" >"$out/number_fuzzer/n$((i++))"
done

# CSV files: the first byte chooses the route (byte mod 3: iv, infusion, oral), 4 adds
# --dose 100 and 8 --group-column ARM.
csv_rows() {  # the data lines of an example as ID,GROUP,TIME,CONC rows; subject 0 is MEAN
  grep -v '^#' "$1" | awk '{ id = ($2 == "0:") ? "MEAN" : $1 "-" $2; sub(":", "", id)
    for (k = 3; k < NF; k += 2) print id "," $1 "," $k "," $(k + 1) }'
}
route_byte=(0 1 2)
n=0
for study in DIGOXIN GENTAMIC THEOPHYL; do
  { printf "\\x0${route_byte[$n]}"; echo "ID,GROUP,TIME,CONC,DOSE,TINF"
    csv_rows "$root/examples/$study.data.txt" | sed 's/$/,100,.5/'; } >"$out/csv_import_fuzzer/$study"
  n=$((n + 1))
done
{ printf '\x0e'; echo "STUDYID,USUBJID,PCTESTCD,PCSTRESN,PCELTM,ARM"
  csv_rows "$root/examples/THEOPHYL.data.txt" | grep -v '^MEAN' |
    awk -F, '{ print "S1," $1 ",THEO," $4 ",PT" $3 "H,A" $2 }'; } >"$out/csv_import_fuzzer/THEOPHYL-sdtm"
