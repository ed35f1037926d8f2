#!/usr/bin/env bash
# The whole test command: format, include rules, every test in a GCC build with
# AddressSanitizer and UndefinedBehaviorSanitizer and in a clang build (both -Werror), the
# Debian package, clang-tidy, and ten seconds of every fuzz target. Each step says what it
# took. Build folders: ${TESSARY_TEST_BUILD:-build-test}, ${TESSARY_CLANG_BUILD:-build-clang},
# build-package, build-tidy and build-fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
start=$SECONDS
step() {
  local name=$1 from=$SECONDS
  shift
  "$@"
  echo "== $name: $((SECONDS - from)) s"
}

build=${TESSARY_TEST_BUILD:-build-test}
clang=${TESSARY_CLANG_BUILD:-build-clang}
gccBuild() {
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DTESSARY_SANITIZE=ON -DTESSARY_WERROR=ON >/dev/null
  cmake --build "$build" -j "$jobs"
}
# clang warns where GCC does not (and the other way round); no sanitizers, so it is quick.
clangBuild() {
  cmake -S . -B "$clang" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DTESSARY_WERROR=ON >/dev/null
  cmake --build "$clang" -j "$jobs"
  ctest --test-dir "$clang" --output-on-failure -j "$jobs" >"$clang/ctest.log" ||
    { tail -60 "$clang/ctest.log" >&2 && return 1; }
  tail -3 "$clang/ctest.log"
}

step deps scripts/deps.sh
step format scripts/check-format.sh
step includes scripts/check-includes.sh
step "GCC sanitizer build" gccBuild
step "clang build and tests" clangBuild
# The Debian package, from a Release build of its own, unpacked and run.
step package tests/package/package_test.sh "${TESSARY_PACKAGE_BUILD:-build-package}"
step clang-tidy scripts/tidy.sh
step "fuzz targets, 10 s each" env TESSARY_FUZZ_JOBS="$jobs" scripts/fuzz.sh 10
# Last, so the run ends on CTest's summary.
step "GCC sanitizer tests" ctest --test-dir "$build" --output-on-failure -j "$jobs"
echo "== test command: $((SECONDS - start)) s"
