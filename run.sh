#!/usr/bin/env bash
# Builds what is needed and starts the launcher in DIR (default studies/), which is created and
# seeded with the example studies the first time.
source "$(dirname "$0")/scripts/common.sh"
felk_install_packages
felk_build "$FELK_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
dir=${1:-$FELK_ROOT/studies}
mkdir -p "$dir"
for f in "$FELK_ROOT"/build/examples/*.TIT "$FELK_ROOT"/build/examples/*.INP; do
  [ -e "$f" ] || continue
  [ -e "$dir/$(basename "$f")" ] || cp "$f" "$dir/"
done
cd "$dir"
exec "$FELK_ROOT/build/bin/felk"
