#!/bin/sh
# Runs the examples of the README's Scripting section as they stand, on the sample database,
# and compares what each prints with the output the README shows below it.
#   check_readme_scripting.sh README BUILD_DIR
set -eu
readme=$1
build=$(cd "$2" && pwd)
command -v jq >/dev/null || { echo "jq is needed (scripts/deps.sh installs it)" >&2; exit 1; }
work=$(mktemp -d /tmp/tsy-readme.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
ln -s "$build/tessary" "$work/bin/tessary"

# Pairs of blocks of the section: a sh block, then the text block of its output.
awk -v dir="$work" '
  /^## / { inside = ($0 == "## Scripting"); next }
  !inside { next }
  /^```sh$/ { n++; file = dir "/example" n ".sh"; next }
  /^```text$/ { file = dir "/example" n ".out"; next }
  /^```$/ { file = ""; next }
  file != "" { print > file }
' "$readme"

count=0
failed=0
for example in "$work"/example*.sh; do
  [ -f "$example" ] || continue
  count=$((count + 1))
  expected="${example%.sh}.out"
  if ! got=$(cd "$work" && PATH="$work/bin:$PATH" FD="$build/sample" sh -e "$example" 2>&1); then
    echo "FAILED to run: $(cat "$example")" >&2
    echo "$got" >&2
    failed=1
    continue
  fi
  if [ "$got" != "$(cat "$expected")" ]; then
    echo "WRONG output of: $(cat "$example")" >&2
    echo "expected:" >&2; cat "$expected" >&2
    echo "got:" >&2; echo "$got" >&2
    failed=1
  fi
done
[ "$count" -ge 3 ] || { echo "the Scripting section has $count examples, not 3" >&2; exit 1; }
exit $failed
