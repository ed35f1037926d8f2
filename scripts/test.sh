#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/check-format.sh
build=${TESSARY_TEST_BUILD:-build-test}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DTESSARY_SANITIZE=ON -DTESSARY_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
# The Debian package, from a Release build of its own, unpacked and run.
tests/package/package_test.sh "${TESSARY_PACKAGE_BUILD:-build-package}"
# Last, so the run ends on CTest's summary.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
