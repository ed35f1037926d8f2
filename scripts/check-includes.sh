#!/usr/bin/env bash
# Checks the include rules of docs/ARCHITECTURE.md ("Rules between them"): what each folder of
# src/ and tools/compile/ may include of ours, and that no curses, POSIX, socket or DOS header
# appears outside src/platform/. Names every include that breaks a rule and fails; prints nothing
# when all hold. Keep the table below and the guide's table the same.
set -euo pipefail
cd "$(dirname "$0")/.."

# What a file may include besides the standard library, its own folder included: folders
# (ending in '/') or single headers. The first pattern that matches the file's path decides.
rules=(
  'src/platform/*|platform/'
  'src/container/*|container/'
  'src/multitask/*|multitask/ platform/'
  'src/nodelist/format/*|nodelist/format/'
  'src/nodelist/*|nodelist/ platform/'
  'src/binkp/*|binkp/ platform/'
  'src/window/*|window/ platform/ container/ multitask/'
  'src/menus/*|menus/ platform/ container/ window/'
  'src/browser/*|browser/ platform/ container/ window/ menus/ nodelist/ binkp/ startup/banner.h'
  # run.cpp belongs to the executable, not to tessary_startup.
  'src/startup/run.cpp|startup/ platform/ nodelist/ window/ browser/'
  'src/startup/*|startup/ platform/ nodelist/'
  'src/main.cpp|startup/'
  'tools/compile/*|platform/ nodelist/format/ startup/setup.h startup/banner.h'
)

allowedFor() {
  local file=$1 rule pattern
  for rule in "${rules[@]}"; do
    pattern=${rule%%|*}
    # shellcheck disable=SC2053 # the pattern is a glob on purpose
    if [[ $file == $pattern ]]; then
      echo "${rule#*|}"
      return
    fi
  done
  echo "?"
}

failures=0
while IFS= read -r file; do
  allowed=$(allowedFor "$file")
  if [ "$allowed" = "?" ]; then
    echo "$file: no include rule for this file (scripts/check-includes.sh)"
    failures=$((failures + 1))
    continue
  fi
  while IFS=: read -r line header; do
    [ -n "$header" ] || continue
    ok=0
    case $header in
      ../* | */../*) ok=0 ;;
      */*)
        for a in $allowed; do
          if [[ $a == */ && $header == "$a"* ]] || [ "$header" = "$a" ]; then ok=1; fi
        done
        ;;
      *) ok=1 ;; # a header of the file's own folder
    esac
    if [ $ok -eq 0 ]; then
      echo "$file:$line: includes \"$header\", which its folder may not"
      failures=$((failures + 1))
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
    sed -E 's/^([0-9]+):.*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1:\2/')
done < <(find src tools/compile -name '*.cpp' -o -name '*.h' | sort)

# The OS (terminal, POSIX, sockets, threads) stays behind src/platform/.
while IFS= read -r hit; do
  echo "$hit: an OS header outside src/platform/"
  failures=$((failures + 1))
done < <(grep -rnE '#[[:space:]]*include[[:space:]]*<(curses|ncurses|term|unistd|fcntl|poll|signal|termios|dirent|sys/|netdb|netinet/|arpa/|pthread)' \
  src tools | grep -v '^src/platform/' || true)

if [ $failures -gt 0 ]; then
  echo "check-includes: $failures include(s) break the rules of docs/ARCHITECTURE.md" >&2
  exit 1
fi
