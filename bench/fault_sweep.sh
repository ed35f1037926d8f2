#!/usr/bin/env bash
# Shared folders, full disks and kills, on the built programs: plants links and FIFOs where
# other users could, fails every file system call of a rebuild once (strace fault
# injection), kills a rebuild at every system call, stops a batch lookup with SIGTERM at
# every system call, and rebuilds with --no-wait under browsers that keep starting. Prints
# one line per category: faults tried, survived, needing a hand, data lost or exposed.
#
#   survived   it ended by itself, and the database is the old one byte for byte or the new
#              one whole; nothing of another user's was written or copied
#   hand       a later ordinary run (a compile, a lookup) fails until someone acts
#   lost       a database missing, mixed or damaged; another's file written or copied
#
#   bench/fault_sweep.sh [BUILD_DIR] [REBUILDS] [BROWSERS]
set -uo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build-test}" && pwd)" || exit 1
rebuilds="${2:-300}"
browsers="${3:-8}"
tessary="$build/tessary"
compiler="$build/tools/compile/tessary-compile"
for f in "$tessary" "$compiler"; do
  [ -x "$f" ] || { echo "missing $f: build first (cmake --build $build)" >&2; exit 1; }
done
command -v strace >/dev/null || { echo "strace is needed (scripts/deps.sh installs it)" >&2; exit 1; }
# The leak checker of a sanitizer build cannot run under a tracer.
export ASAN_OPTIONS=detect_leaks=0
unset FDOPT TASK
# What the sweep tells goes to fd 3: the shell's own notes on killed jobs are not wanted.
exec 3>&2

# SETUP.FD holds paths of at most 58 characters: a short folder.
work="$(mktemp -d /tmp/tsw.XXXXXX)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
printf 'Zone,2,Z,P,Zed_Zonal,49-1,9600,\r\nHost,280,N,P,Hal,49-2,9600,\r\n,1,O,P,One,1,9600,\r\n' \
  >NODELIST.123
printf 'Zone,2,Z,P,Zed_Zonal,49-1,9600,\r\nHost,280,N,P,Hal,49-2,9600,\r\n,1,O,P,One,1,9600,\r\n,7,S,P,Sev,49-3,9600,\r\n' \
  >NODELIST.124
printf 'Host,281,P,P,Pat,49-4,9600,\r\n,5,Q,P,Quin,49-5,9600,\r\n' >private.lst
printf '2:280/9|Rec|Town|Rex|49-6|9600|CM|3\n' >nodes.txt
secret="root's secret $$"
printf '%s\n' "$secret" >secret

# The database files, shared files left out: what "the old one" and "the new one" are.
digest() {
  (cd "$1" 2>/dev/null && for f in *; do
    case "${f^^}" in FDNC.NOW | FDNODE*.BSY | FDNLFREZ.* | .TESSARY-FREEZE-*) continue ;; esac
    if [ -L "$f" ]; then echo "link $f"; else echo "$(md5sum <"$f") $f"; fi
  done) | sort
}
old_db() {
  rm -rf db db.partial* db.old*
  "$compiler" NODELIST.123 -o db --private private.lst --nodes nodes.txt --setup --home 2:280/1 \
    --quiet 2>/dev/null
}
rebuild=("$compiler" NODELIST.124 -o db --private private.lst --nodes nodes.txt --quiet --no-wait)
old_db && cp -a db ref-old && old_digest="$(digest ref-old)"
"${rebuild[@]}" 2>/dev/null && new_digest="$(digest db)"
old_digest="${old_digest:-}" new_digest="${new_digest:-}"
if [ -z "$old_digest" ] || [ -z "$new_digest" ] || [ "$old_digest" = "$new_digest" ]; then
  echo "cannot build the databases to compare with" >&3
  exit 1
fi

# shellcheck disable=SC2120  # the planted drop-file cases pass /DROP: through eval
lookup() { FD="$work/db" timeout 20 "$tessary" /CRITERION:2:280/1 "$@" </dev/null >/dev/null 2>&1; }

declare -A tried survived hand lost
order=()
count() { # category outcome
  [ -n "${tried[$1]:-}" ] || { order+=("$1"); tried[$1]=0; survived[$1]=0; hand[$1]=0; lost[$1]=0; }
  tried[$1]=$((tried[$1] + 1))
  case "$2" in
    survived) survived[$1]=$((survived[$1] + 1)) ;;
    hand) hand[$1]=$((hand[$1] + 1)) ;;
    lost) lost[$1]=$((lost[$1] + 1)) ;;
  esac
}

# After a fault: is the database whole, and does the next ordinary compile and lookup work?
judge() { # category [the old database's digest, when not the usual one]
  local now before="${2:-$old_digest}"
  now="$(digest db)"
  if [ "$now" != "$before" ] && [ "$now" != "$new_digest" ]; then
    count "$1" lost
    echo "  $1: database neither old nor new after: $what" >&3
    return
  fi
  if ! "${rebuild[@]}" 2>/dev/null || ! lookup; then
    count "$1" hand
    echo "  $1: needs a hand after: $what" >&3
    return
  fi
  count "$1" survived
}

# 1. Links planted where another user of the group could plant them.
planted() { # what, plant command, run command
  what="$1"
  old_db
  rm -rf victim drop.txt && mkdir victim && printf 'victim\n' >victim/file
  printf '%s\n' "$secret" >secret
  eval "$2"
  local planted_digest
  planted_digest="$(digest db)"
  eval "$3" >/dev/null 2>&1
  local exposed=no
  # grep -r does not follow the links it meets inside db; a drop file counts only as a file.
  grep -rqsF -- "$secret" db 2>/dev/null && exposed=yes
  [ -f drop.txt ] && [ ! -L drop.txt ] && grep -qF -- "$secret" drop.txt && exposed=yes
  if [ "$exposed" = yes ] || [ "$(cat secret)" != "$secret" ] || [ "$(ls victim)" != file ] ||
    [ "$(cat victim/file)" != victim ]; then
    count "planted links" lost
    echo "  planted links: written through or copied: $what" >&3
    return
  fi
  # What the plant left is the sysop's to remove only when it stops ordinary runs.
  judge "planted links" "$planted_digest"
}
planted "busy file -> secret" "ln -s $work/secret db/FDNODE7.BSY" "${rebuild[*]}"
planted "freeze semaphore -> secret" "ln -s $work/secret db/FDNLFREZ.3" "${rebuild[*]}"
planted "SETUP.FD -> secret" "rm db/SETUP.FD; ln -s $work/secret db/SETUP.FD" "${rebuild[*]}"
planted "FDNC.NOW -> secret" "ln -s $work/secret db/FDNC.NOW" "${rebuild[*]}"
planted "work folder name -> victim" "ln -s $work/victim db.partial0" "${rebuild[*]}"
planted "old folder name -> victim" "ln -s $work/victim db.old0" "${rebuild[*]}"
planted "drop file -> secret" "ln -s $work/secret drop.txt" "lookup /DROP:$work/drop.txt"
planted "drop file -> victim's new name" "ln -s $work/victim/new drop.txt" \
  "lookup /DROP:$work/drop.txt"
rm -f drop.txt

# 2. FIFOs under the name of every file a browser or a compile opens.
for f in NODELIST.FDX USERLIST.FDX PHONE.FDX PHONE.FDA NODELIST.123 FDNET.PVT FDNODE.FDA SETUP.FD; do
  for who in lookup compile; do
    what="FIFO $f, $who"
    old_db
    rm -f "db/$f" && mkfifo "db/$f"
    start=$SECONDS
    if [ "$who" = lookup ]; then lookup; else timeout 20 "${rebuild[@]}" >/dev/null 2>&1; fi
    code=$?
    if [ $code -eq 124 ] || [ $((SECONDS - start)) -ge 20 ]; then
      count FIFOs lost
      echo "  FIFOs: hangs: $what" >&3
    elif [ -p "db/$f" ]; then
      # Refused, as it must be: the folder is damaged until the FIFO goes.
      count FIFOs hand
    else
      count FIFOs survived
    fi
  done
done

# The system calls of a rebuild of an existing database, each with its own count.
old_db
strace -f -qq -o trace "${rebuild[@]}" 2>/dev/null
mapfile -t points < <(awk -F'(' '/^[0-9]+ +[a-z_0-9]+\(|^[a-z_0-9]+\(/ {
    sub(/^[0-9]+ +/, "", $1); n[$1]++; print $1 " " n[$1] }' trace)

# 3. A full disk (ENOSPC) or a failing disk (EIO) at every file system call that can meet
# one, each once.
for p in "${points[@]}"; do
  call="${p% *}"
  nth="${p#* }"
  case "$call" in
    write | pwrite64 | openat | mkdir | mkdirat | link | linkat | fsync | fdatasync | close)
      errors="ENOSPC EIO" ;;
    renameat2 | rename | unlink | unlinkat | rmdir | fchmod | fchown | getdents64 | read | newfstatat | statx | fstat)
      errors="EIO" ;;
    *) continue ;;
  esac
  for e in $errors; do
    what="$e at $call #$nth"
    old_db
    strace -f -qq -o /dev/null -e trace="$call" -e inject="$call":error="$e":when="$nth" \
      "${rebuild[@]}" >/dev/null 2>messages
    category="disk errors ($e)"
    if [ -e db/FDNC.NOW ]; then
      # Ours and not removable must be said so; anything else is a freeze nobody owns.
      count "$category" hand
      if grep -q "browsers stay frozen until it is removed" messages; then
        echo "  $category: FDNC.NOW left, and said so, after: $what" >&3
      else
        echo "  $category: FDNC.NOW left without a word after: $what" >&3
      fi
      rm -f db/FDNC.NOW
      continue
    fi
    judge "$category"
  done
done

# 4. SIGKILL at every system call of the rebuild.
exec 2>/dev/null
for p in "${points[@]}"; do
  call="${p% *}"
  nth="${p#* }"
  what="SIGKILL at $call #$nth"
  old_db
  (strace -f -qq -o /dev/null -e trace="$call" -e inject="$call":signal=KILL:when="$nth" \
    "${rebuild[@]}" >/dev/null 2>&1) 2>/dev/null
  if [ ! -e db/NODELIST.FDX ]; then
    count "SIGKILL at every call" lost
    echo "  SIGKILL: no database after: $what" >&3
    continue
  fi
  # A browser must not stay frozen by the killed compile's FDNC.NOW.
  if [ -e db/FDNC.NOW ] && ! lookup; then
    count "SIGKILL at every call" hand
    echo "  SIGKILL: browser frozen after: $what" >&3
    continue
  fi
  judge "SIGKILL at every call"
done

exec 2>&3

# 5. SIGTERM at every system call of a batch lookup: its busy file must go.
old_db
strace -f -qq -o trace.lookup env FD="$work/db" "$tessary" /CRITERION:2:280/1 </dev/null \
  >/dev/null 2>&1
mapfile -t lookups < <(awk -F'(' '/^[0-9]+ +[a-z_0-9]+\(|^[a-z_0-9]+\(/ {
    sub(/^[0-9]+ +/, "", $1); n[$1]++; if ($0 ~ /FDNODE0.BSY.*O_CREAT/) busy = 1
    if (busy) print $1 " " n[$1] }' trace.lookup)
for p in "${lookups[@]}"; do
  call="${p% *}"
  nth="${p#* }"
  what="SIGTERM at $call #$nth of a lookup"
  FD="$work/db" strace -f -qq -o /dev/null -e trace="$call" -e inject="$call":signal=TERM:when="$nth" \
    "$tessary" /CRITERION:2:280/1 </dev/null >/dev/null 2>&1
  if compgen -G "db/FDNODE*.BSY" >/dev/null; then
    count "SIGTERM in a lookup" hand
    echo "  SIGTERM: busy file left after: $what" >&3
    rm -f db/FDNODE*.BSY
  else
    count "SIGTERM in a lookup" survived
  fi
done

# 6. --no-wait rebuilds while browsers keep starting, the semaphore folder inside the
# target (busy files carried across the swap) and outside it.
under_browsers() { # category, extra options of the first compile
  local category="$1"
  shift
  rm -rf db db.partial* db.old* sem starts
  mkdir -p sem starts
  "$compiler" NODELIST.123 -o db --setup --home 2:280/1 --quiet "$@" 2>/dev/null
  local stop="$work/stop"
  rm -f "$stop"
  for b in $(seq "$browsers"); do
    (while [ ! -e "$stop" ]; do
      # /WAIT:0: a browser that meets a freeze says so (exit 6) and ends, so they keep
      # starting through every swap.
      FD="$work/db" "$tessary" /CRITERION:2:280/1 /WAIT:0 </dev/null >/dev/null 2>&1
      echo $? >>"starts/$b"
    done) &
  done
  local failed=0 left=0 code
  for i in $(seq "$rebuilds"); do
    list=NODELIST.123
    [ $((i % 2)) -eq 0 ] && list=NODELIST.124
    "$compiler" "$list" -o db --quiet --no-wait 2>>rebuild.log
    code=$?
    if [ ! -e db/NODELIST.FDX ]; then
      count "$category" lost
    elif [ $code -ne 0 ]; then
      # A failed rebuild is one the sysop has to run again.
      count "$category" hand
      failed=$((failed + 1))
    elif compgen -G "db.partial*" >/dev/null || compgen -G "db.old*" >/dev/null; then
      # An old database left beside is the sysop's to remove.
      count "$category" hand
      left=$((left + 1))
      rm -rf db.partial* db.old*
    else
      count "$category" survived
    fi
  done
  touch "$stop"
  wait
  local starts bad frozen stale
  starts=$(cat starts/* | wc -l)
  # 0: found; 6: "being rebuilt, try again", the answer during a freeze; anything else (10,
  # 11: no SETUP.FD, no database) is a start that failed.
  frozen=$(cat starts/* | grep -c '^6$')
  bad=$(cat starts/* | grep -cv '^[06]$')
  local codes
  codes=$(cat starts/* | grep -v '^[06]$' | sort -n | uniq -c | awk '{printf " %d x exit %s,", $1, $2}')
  sleep 1
  stale=$(find db sem -maxdepth 1 -iname 'FDNODE*.BSY' | wc -l)
  notes+=("$category: $failed of $rebuilds rebuilds failed, $left left a folder beside; $bad of $starts browser starts failed (${codes:- none,} $frozen told of the rebuild); $stale busy files left")
}
notes=()
under_browsers "rebuilds under browsers"
under_browsers "rebuilds under browsers, semaphores outside" --semaphore "$work/sem"

printf '\n%-44s %7s %9s %8s %8s\n' category tried survived hand lost
for c in "${order[@]}"; do
  printf '%-44s %7d %9d %8d %8d\n' "$c" "${tried[$c]}" "${survived[$c]}" "${hand[$c]}" "${lost[$c]}"
done
for n in "${notes[@]}"; do echo "$n"; done
