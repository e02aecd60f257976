#!/usr/bin/env bash
# Peak memory of felktool import against the size of the file it reads, for a narrow file (the
# five columns import reads, 16,000 subjects of 30 points) and a wide one (the same with the
# columns an SDTM extract carries beside them, 10,000 subjects of 24 points, about 60 MB).
# Prints the file size, the peak resident memory (from /usr/bin/time -v) and their ratio.
#
#   bench/import_memory_bench.sh [BUILD_DIR]      (default: build)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" --target felktool >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

awk 'BEGIN {
  print "ID,GROUP,TIME,CONC,DOSE"
  for (id = 1; id <= 16000; ++id)
    for (k = 1; k <= 30; ++k)
      printf "S%d,%d,%g,%.4f,100\n", id, int((id - 1) / 1600) + 1, k * 0.5, 10 * exp(-0.1 * k)
}' >narrow.csv
awk 'BEGIN {
  print "STUDYID,DOMAIN,ID,GROUP,SITEID,PCTESTCD,PCTEST,TIME,CONC,PCSTRESU,DOSE,PCSPEC,COMMENT"
  for (id = 1; id <= 10000; ++id)
    for (k = 1; k <= 24; ++k)
      printf "STUDY-2027-001,PC,STUDY-2027-001-%05d,%d,SITE%02d,THEO,Theophylline,%g,%.4f,mg/L,100,PLASMA,sample drawn as planned and stored frozen at -20 C before analysis\n", id, int((id - 1) / 1000) + 1, id % 40, k * 0.5, 10 * exp(-0.1 * k)
}' >wide.csv

printf '%-8s %10s %12s %7s\n' file "size MB" "peak RSS MB" ratio
for f in narrow wide; do
  size=$(stat -c %s "$f.csv")
  /usr/bin/time -v "$build/bin/felktool" import "$f.csv" --name "$f" --route iv \
    >/dev/null 2>"$f.time" || { cat "$f.time" >&2; exit 1; }
  rss_kb=$(sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$f.time")
  awk -v s="$size" -v r="$rss_kb" -v f="$f" \
    'BEGIN { printf "%-8s %10.1f %12.1f %7.2f\n", f, s / 1e6, r * 1024 / 1e6, r * 1024 / s }'
done
