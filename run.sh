#!/usr/bin/env bash
# Builds what is needed in build-run/ (warnings shown, not errors) and starts the launcher in DIR
# (default studies/), which is created and seeded with the example studies the first time.
source "$(dirname "$0")/scripts/common.sh"
felk_install_packages
build="$FELK_ROOT/build-run"
echo "Building in $build ..."
if ! felk_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFELK_WERROR=OFF -DFELK_SANITIZE=OFF; then
  echo "The build failed; see the errors above." >&2
  exit 1
fi
dir=${1:-$FELK_ROOT/studies}
mkdir -p "$dir"
for f in "$build"/examples/*.TIT "$build"/examples/*.INP; do
  [ -e "$f" ] || continue
  [ -e "$dir/$(basename "$f")" ] || cp "$f" "$dir/"
done
cd "$dir"
exec "$build/bin/felk"
