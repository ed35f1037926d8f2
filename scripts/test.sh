#!/usr/bin/env bash
# The whole test command: format, include rules, every test in a GCC build with
# AddressSanitizer and UndefinedBehaviorSanitizer and in a clang build with both sanitizers
# (both -Werror), the Debian package, clang-tidy, and ten seconds of every fuzz target, which
# the clang build makes beside its tests. It ends on a table of what each step took: its
# time from start to end and the CPU seconds it used. Build folders:
# ${TESSARY_TEST_BUILD:-build-test}, ${TESSARY_CLANG_BUILD:-build-clang}, build-package and
# build-tidy; the whole output of each step is kept in <build-test>/step-logs/. It runs
# ${TESSARY_TEST_JOBS:-$(nproc)} jobs.
#
# The builds, the package and clang-tidy run at the same time, the tests and the fuzz runs as
# soon as their build is done. clang-tidy and the package run niced: they fill the cores the
# builds leave and the tests leave while they wait on terminals and child processes, so the
# builds, the tests and the fuzz targets still get the cores first.
set -euo pipefail
cd "$(dirname "$0")/.."
# The builds and the package each get half the jobs, clang-tidy all of them: with the niced
# two that keeps every core busy to the end, which clang-tidy mostly is, and the memory the
# compilers take within about two and a half times the jobs.
jobs=${TESSARY_TEST_JOBS:-$(nproc)}
half=$(((jobs + 1) / 2))
start=$SECONDS

build=${TESSARY_TEST_BUILD:-build-test}
clang=${TESSARY_CLANG_BUILD:-build-clang}
# Each background step's whole output, kept for a look after a failure.
logs=$build/step-logs
rm -rf "$logs"
mkdir -p "$logs"

# step NAME COMMAND...: runs a short step in the foreground.
step() {
  local name=$1 from=$SECONDS
  shift
  "$@"
  echo "== $name: $((SECONDS - from)) s"
}

# launch NAME COMMAND...: runs a step in the background with its output in a log; wait for
# it with finish NAME. Its <log>.cost gets the seconds from start to end and its CPU seconds.
declare -A pids
launch() {
  local name=$1
  shift
  (
    from=$SECONDS
    status=0
    "$@" >"$logs/$name.log" 2>&1 </dev/null || status=$?
    # The CPU time of everything the step ran and waited for: the second line of `times`
    # (not in a pipe, whose subshell would have run nothing).
    times >"$logs/$name.times"
    cpu=$(sed -n 2p "$logs/$name.times" | tr -d 's' |
      awk -F'[m ]' '{ printf "%.0f", $1 * 60 + $2 + $3 * 60 + $4 }')
    echo "$status $((SECONDS - from)) $cpu" >"$logs/$name.cost"
    exit "$status"
  ) &
  pids[$name]=$!
  order+=("$name")
}
order=()
failed=()
finish() {
  local name=$1
  if wait "${pids[$name]}"; then return 0; fi
  failed+=("$name")
  return 1
}

# lld links the test programs in a third of the time the default linker takes; the package's
# own build links tessary with lld too, for its layout (CMakeLists.txt), the rest with the
# default one.
gccBuild() {
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DTESSARY_SANITIZE=ON -DTESSARY_WERROR=ON \
    -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld
  cmake --build "$build" -j "$half"
}
# clang warns where GCC does not (and the other way round). The same build, with the
# sanitizers and libFuzzer's coverage hooks, links the fuzz targets.
clangBuild() {
  cmake -S . -B "$clang" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DTESSARY_WERROR=ON -DTESSARY_SANITIZE=ON -DTESSARY_FUZZ=ON \
    -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld
  cmake --build "$clang" -j "$half"
}

step deps scripts/deps.sh
step format scripts/check-format.sh
step includes scripts/check-includes.sh
launch "GCC sanitizer build" gccBuild
launch "clang build" clangBuild
# The Debian package, from a Release build of its own, unpacked and run.
launch package env TESSARY_PACKAGE_JOBS="$half" nice -n 10 \
  tests/package/package_test.sh "${TESSARY_PACKAGE_BUILD:-build-package}"
launch clang-tidy env TESSARY_TIDY_JOBS="$jobs" nice -n 15 scripts/tidy.sh
if finish "clang build"; then
  launch "clang tests" ctest --test-dir "$clang" --output-on-failure -j "$jobs"
  # Each target runs for ten seconds however busy the cores are: as many at once as there
  # are cores, beside the tests, which mostly wait.
  launch "fuzz targets, 10 s each" env TESSARY_FUZZ_BUILD="$clang" TESSARY_FUZZ_JOBS="$jobs" \
    scripts/fuzz.sh 10
fi
if finish "GCC sanitizer build"; then
  launch "GCC sanitizer tests" ctest --test-dir "$build" --output-on-failure -j "$jobs"
fi
for name in "${order[@]}"; do
  case $name in "GCC sanitizer build" | "clang build") continue ;; esac
  finish "$name" || true
done

# What a failed step printed, then the fuzz runs and the end of CTest's summaries.
for name in "${failed[@]}"; do
  echo "==== $name failed; the end of its output (all of it: $logs/$name.log):"
  tail -60 "$logs/$name.log"
done
for name in "fuzz targets, 10 s each" "clang tests" "GCC sanitizer tests"; do
  [ -f "$logs/$name.log" ] || continue
  case " ${failed[*]} " in *" $name "*) continue ;; esac
  echo "==== $name"
  case $name in
    fuzz*) grep -E '^(== |#|stat::number_of_executed_units|No findings)' "$logs/$name.log" ;;
    *) grep -E 'tests passed|Total Test time' "$logs/$name.log" ;;
  esac
done
echo "== step: seconds from start to end, CPU seconds (the first steps took a few seconds)"
for name in "${order[@]}"; do
  read -r status wall cpu <"$logs/$name.cost"
  printf '== %-26s %4s s %6s CPU s%s\n' "$name:" "$wall" "$cpu" \
    "$([ "$status" -eq 0 ] || echo "  FAILED ($status)")"
done
echo "== test command: $((SECONDS - start)) s"
[ ${#failed[@]} -eq 0 ]
