#!/usr/bin/env bash
# Builds the Debian package in a Release build of its own, checks what it holds and what
# it depends on, unpacks it into a scratch root (dpkg -x, no root needed) and runs both
# programs from there: a compile of the shipped sample and a batch lookup in it.
#
#   tests/package/package_test.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$here/build-package}"
fail() { echo "package test: $*" >&2; exit 1; }

mkdir -p "$build"
build="$(cd "$build" && pwd)"
log="$build/package-test.log"
run() { "$@" >>"$log" 2>&1 || { tail -40 "$log" >&2; fail "failed: $*"; }; }
: >"$log"
run cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTESSARY_BUILD_TESTS=OFF
run cmake --build "$build" -j "$(nproc)"
rm -f "$build"/tessary_*.deb
(cd "$build" && run cpack -G DEB)
debs=("$build"/tessary_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no package"
deb="${debs[0]}"

root="$(mktemp -d /tmp/tsy-package.XXXXXX)"
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"

for f in usr/bin/tessary usr/bin/tessary-compile usr/share/man/man1/tessary.1.gz \
  usr/share/man/man1/tessary-compile.1.gz usr/share/doc/tessary/README.md \
  usr/share/doc/tessary/sample/NODELIST.350 usr/share/doc/tessary/sample/NODELIST.FDX \
  usr/share/doc/tessary/sample/SETUP.FD; do
  [ -f "$root/$f" ] || fail "no /$f in the package"
done
# The sample's SETUP.FD names the folder it is installed in, not the one it was staged in.
installed="$(dd if="$root/usr/share/doc/tessary/sample/SETUP.FD" bs=1 skip=9903 count=71 2>/dev/null |
  tr -d '\0')"
[ "$installed" = /usr/share/doc/tessary/sample/ ] ||
  fail "the sample's SETUP.FD names \"$installed\""

# Depends must name the package of every shared library the binaries load, and the
# browser must load none: it starts as fast as a process can.
depends="$(dpkg-deb -f "$deb" Depends)"
for program in tessary tessary-compile; do
  libraries="$(objdump -p "$root/usr/bin/$program" | awk '$1 == "NEEDED" { print $2 }')"
  if [ "$program" = tessary ] && [ -n "$libraries" ]; then
    fail "tessary loads shared libraries: $libraries"
  fi
  for library in $libraries; do
    path="$(ldconfig -p | awk -v l="$library" '$1 == l && /x86-64|64bit/ { print $NF; exit }')"
    [ -n "$path" ] || path="$(ldconfig -p | awk -v l="$library" '$1 == l { print $NF; exit }')"
    [ -n "$path" ] || fail "$program needs $library, which is not installed here"
    # With merged /usr the library is known to dpkg under one of its two names.
    owner=""
    for name in "$path" "$(readlink -f "$path")"; do
      [ -n "$owner" ] || owner="$( (dpkg -S "$name" 2>/dev/null || true) | head -1 | cut -d: -f1)"
    done
    [ -n "$owner" ] || fail "no Debian package owns $path ($library of $program)"
    case ", $depends," in
      *", $owner "* | *", $owner,"*) ;;
      *) fail "$program needs $library from $owner, but Depends is: $depends" ;;
    esac
  done
done

sample="$root/usr/share/doc/tessary/sample"
work="$root/work"
mkdir -p "$work"
"$root/usr/bin/tessary" --version | grep -q '^Tessary ' || fail "tessary --version"
"$root/usr/bin/tessary-compile" "$sample/NODELIST.350" -o "$work/db" --private "$sample/private.pvt" \
  --points "$sample/points.lst" --nodes "$sample/nodes.txt" --phone "$sample/phone.ctl" \
  --country 49 --setup --home 2:2410/100 --quiet 2>>"$log" || fail "tessary-compile on the sample"
code=0
(cd "$work" && env -u TASK -u FDOPT FD="$work/db" "$root/usr/bin/tessary" /CRITERION:1:100/3 \
  /DROP:"$work/drop.txt" </dev/null >/dev/null) || code=$?
[ "$code" -eq 0 ] || fail "the batch lookup ended with $code"
head -c 14 "$work/drop.txt" | cmp -s - <(printf '1\r1:100/3.0\r1\r') ||
  fail "the drop file does not hold 1:100/3: $(tr '\r' ' ' <"$work/drop.txt")"
echo "package test: $(basename "$deb") (Depends: ${depends:-none}) installs and runs"
