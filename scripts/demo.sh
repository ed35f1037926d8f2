#!/usr/bin/env bash
# Builds Tessary and starts it on the sample database.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=${TESSARY_DEMO_BUILD:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
if [ -f "$build/sample/SETUP.FD" ]; then
  FD="$build/sample" exec "$build/tessary" "$@"
fi
echo "The sample database is not built yet; starting Tessary without one." >&2
exec "$build/tessary" "$@"
