#!/usr/bin/env bash
# Builds the Debian package as the README says, in a build of its own of the default type
# (RelWithDebInfo, the one with debug information to strip), checks what it holds and what
# it depends on, has lintian judge it, unpacks it into a scratch root (dpkg -x, no root
# needed) and runs both programs from there: a compile of the shipped sample and a batch
# lookup in it.
#
#   tests/package/package_test.sh [BUILD_DIR]     builds with ${TESSARY_PACKAGE_JOBS:-$(nproc)} jobs
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$here/build-package}"
fail() { echo "package test: $*" >&2; exit 1; }

mkdir -p "$build"
build="$(cd "$build" && pwd)"
log="$build/package-test.log"
run() { "$@" >>"$log" 2>&1 || { tail -40 "$log" >&2; fail "failed: $*"; }; }
: >"$log"
run cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARY_BUILD_TESTS=OFF
run cmake --build "$build" -j "${TESSARY_PACKAGE_JOBS:-$(nproc)}"
rm -f "$build"/tessary_*.deb
(cd "$build" && run cpack -G DEB)
debs=("$build"/tessary_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no package"
deb="${debs[0]}"

root="$(mktemp -d /tmp/tsy-package.XXXXXX)"
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"

# Lintian as Debian would run it: every error and warning fails the test but these, each
# looked at and left for the reason beside it. Each is matched with its context, so the same
# tag about another file or library still fails.
accepted=(
  # The project has no e-mail address, and none is made up for the Maintainer field...
  "malformed-contact Maintainer "
  # ...nor for the changelog's trailer, which says so with "<>" to stay parseable.
  "bogus-mail-host-in-debian-changelog The Tessary developers <> "
  # The package is not uploaded to Debian: there is no ITP bug to close.
  "initial-upload-closes-no-bugs [usr/share/doc/tessary/changelog.Debian.gz:"
  # The browser is linked statically on purpose (CMakeLists.txt): a batch lookup is mostly
  # process start, and loading shared libraries would cost more than the lookup.
  "embedded-library ncurses [usr/bin/tessary]"
  # The same static PIE has no interpreter and no NEEDED entries, so lintian takes it for a
  # shared library without them.
  "shared-library-lacks-prerequisites [usr/bin/tessary]"
)
lintian_out="$build/lintian.txt"
lintian --fail-on none "$deb" >"$lintian_out" 2>>"$log" || fail "lintian could not check $(basename "$deb")"
unexpected=()
while IFS= read -r line; do
  case "$line" in
    E:* | W:*) ;;
    *) continue ;;
  esac
  tag="${line#*: tessary: }"
  known=false
  for a in "${accepted[@]}"; do
    [[ "$tag" == "$a"* ]] && known=true
  done
  $known || unexpected+=("$line")
done <"$lintian_out"
[ ${#unexpected[@]} -eq 0 ] ||
  { printf '%s\n' "${unexpected[@]}" >&2; fail "lintian finds errors or warnings in $(basename "$deb")"; }

for f in usr/bin/tessary usr/bin/tessary-compile usr/share/man/man1/tessary.1.gz \
  usr/share/man/man1/tessary-compile.1.gz usr/share/doc/tessary/README.md \
  usr/share/doc/tessary/copyright usr/share/doc/tessary/changelog.Debian.gz \
  usr/share/doc/tessary/sample/NODELIST.350 usr/share/doc/tessary/sample/NODELIST.FDX \
  usr/share/doc/tessary/sample/SETUP.FD; do
  [ -f "$root/$f" ] || fail "no /$f in the package"
done
# Stripped of symbols and debug information, although the build has both.
for program in tessary tessary-compile; do
  sections="$(readelf -S -W "$root/usr/bin/$program" | grep -oE '\.(symtab|debug_[a-z_]+)' || true)"
  [ -z "$sections" ] || fail "/usr/bin/$program is not stripped: $(echo $sections)"
done
# The copyright file carries the licence of LICENSE word for word.
awk '/^License: MIT$/ { seen++; next } seen == 2' "$root/usr/share/doc/tessary/copyright" |
  sed -e 's/^ \.$//' -e 's/^ //' | cmp -s - <(sed -n '/^Permission/,$p' "$here/LICENSE") ||
  fail "the copyright file's licence text differs from LICENSE"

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
  # Loaded with dlopen for a ZIP archive, so no NEEDED entry names it.
  if [ "$program" = tessary-compile ]; then
    grep -q 'libarchive\.so\.13' "$root/usr/bin/$program" ||
      fail "tessary-compile no longer names libarchive.so.13: change this test with it"
    libraries="$libraries libarchive.so.13"
  fi
  if [ "$program" = tessary ] && [ -n "$libraries" ]; then
    fail "tessary loads shared libraries: $libraries"
  fi
  for library in $libraries; do
    # awk reads to the end: leaving early would end ldconfig with SIGPIPE, which pipefail
    # makes the test's failure.
    path="$(ldconfig -p | awk -v l="$library" '$1 == l && /x86-64|64bit/ && !p { print $NF; p = 1 }')"
    [ -n "$path" ] || path="$(ldconfig -p | awk -v l="$library" '$1 == l && !p { print $NF; p = 1 }')"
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

# The sizes the README gives stay true within a tenth.
stated="$(tr '\n' ' ' <"$here/README.md" | grep -oE 'package is about [0-9.]+ MB and takes [0-9.]+ MB installed' || true)"
[ -n "$stated" ] || fail "the README gives no size of the package"
stated_deb="$(echo "$stated" | awk '{ print $4 }')"
stated_installed="$(echo "$stated" | awk '{ print $8 }')"
actual_deb="$(stat -c %s "$deb")"
actual_installed="$(($(dpkg-deb -f "$deb" Installed-Size) * 1024))"
awk -v s="$stated_deb" -v a="$actual_deb" -v t="$stated_installed" -v i="$actual_installed" \
  'BEGIN { m = 1000000; exit !(a > 0.9 * s * m && a < 1.1 * s * m && i > 0.9 * t * m && i < 1.1 * t * m) }' ||
  fail "the README says $stated_deb MB and $stated_installed MB installed; the package is" \
    "$(awk -v a="$actual_deb" -v i="$actual_installed" 'BEGIN { printf "%.1f MB and %.1f MB", a / 1e6, i / 1e6 }')"

sample="$root/usr/share/doc/tessary/sample"
work="$root/work"
mkdir -p "$work"
for program in tessary tessary-compile; do
  "$root/usr/bin/$program" --version | grep -q 'MIT licence' || fail "$program --version names no licence"
done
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
