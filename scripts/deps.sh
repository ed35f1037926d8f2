#!/usr/bin/env bash
# Makes sure the Debian packages that the build and the tests need are installed: as root
# it installs what is missing, otherwise it names the packages and stops.
#   scripts/deps.sh [PACKAGE...]    also the packages named
set -euo pipefail
# clang builds the test command's -Werror build and the fuzz targets (libFuzzer is in
# libclang-rt-14-dev); clang-tidy brings run-clang-tidy too; lld links the test builds and
# lays out tessary's code and data in every other build (CMakeLists.txt).
packages=(g++ cmake make pkg-config libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev tmux
  libarchive-dev nlohmann-json3-dev jq ncurses-term clang-format groff-base dpkg-dev file lintian
  strace binkd python3 clang clang-tidy libclang-rt-14-dev lld "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
