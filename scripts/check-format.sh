#!/usr/bin/env bash
# Fails when a C++ file differs from what clang-format makes of it (style: .clang-format).
# With --fix it formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -co --exclude-standard '*.cpp' '*.h')
[ ${#files[@]} -eq 0 ] && exit 0
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}" 2>/tmp/tessary-format.$$; then
  grep -E '^[^ ].*: (error|warning):' /tmp/tessary-format.$$ | cut -d: -f1 | sort -u | sed 's/^/unformatted: /' >&2
  rm -f /tmp/tessary-format.$$
  echo "Run scripts/check-format.sh --fix to format them." >&2
  exit 1
fi
rm -f /tmp/tessary-format.$$
