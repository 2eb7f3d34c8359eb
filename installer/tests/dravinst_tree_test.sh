#!/usr/bin/env bash
# Drives the real DRAVINST on a terminal under tmux, taking every default from
# the one-directory disk set, and looks at the tree it leaves:
#   copy      drive C: smaller than PKUNZIP.EXE: the cut copy is not left
#             behind, and the run stops with "Copy failed (fatal)"
#   archives  drive C: that holds the tool but not the programs: no row shows
#             "installed" for an archive whose files are not all there whole,
#             an archive that did not fit leaves nothing of itself, and no
#             unpack leaves a temporary file
#   cobol     on an ordinary disk: the installed sample COBOL program
#             compiles with GnuCOBOL and runs against the installed ZEMBAK.so
# A small drive C: is a tmpfs mounted by the test; where mounting is refused,
# a file-size limit (with SIGXFSZ ignored) stands in for the installer and
# what it starts, so that a write past it fails with EFBIG. The installer's
# exit code is not looked at here.
#
#   dravinst_tree_test.sh SCENARIO DRAVINST MAKE_DISKS_COMMAND_FILE [ZEMSAMP_EXPECTED]
set -u

scenario=${1:?usage: $0 SCENARIO DRAVINST MAKE_DISKS_COMMAND_FILE [ZEMSAMP_EXPECTED]}
dravinst=${2:?} disk_command=${3:?} zemsamp_expected=${4:-}
. "$(dirname "$0")/../../scripts/tmux-test-lib.sh" "korax-dravinst-tree-$scenario"

mapfile -t make_disks < "$disk_command"
"${make_disks[@]}" --out "$work/disks" > /dev/null || { echo "FAIL: the disks cannot be built"; exit 1; }
disks=$work/disks/ALL
c=$work/c
mkdir -p "$c"
size_kb() { echo $(($(stat -c %s "$1") / 1024)); }

# Drive C: of the given size: a tmpfs, or else a limit of the given size on
# every file that the installer and what it starts write (start() sets it).
limit_kb=""
small_c() {  # size of the tmpfs in KB, size of the file limit in KB
  if mount -t tmpfs -o "size=${1}k,mode=0755" tmpfs "$c" 2> /dev/null; then
    trap 'tmx kill-server 2> /dev/null; umount -l "$c"; cleanup' EXIT
    echo "drive C: is a tmpfs of $1 KB"
  else
    limit_kb=$2
    echo "tmpfs cannot be mounted here: files on drive C: are limited to $2 KB instead"
  fi
}

keys() { tmx send-keys -t "$session" "$@"; }
exited() { [[ -f "$work/exit-$session.txt" ]]; }
start() {  # session name
  session=$1
  tmx new-session -d -s "$session" -x 80 -y 25 -c "$work" \
    bash -c 'name=$1 drives=$2 program=$3 limit=$4
           if [ -n "$limit" ]; then ulimit -f "$limit"; trap "" XFSZ; fi
           KORAX_DRIVES=$drives LANG=C.UTF-8 "$program"; echo "exit=$?" > "exit-$name.txt"; exec sleep 600' \
    bash "$session" "A=$disks;C=$c" "$dravinst" "$limit_kb"
}
# Upgrade notes, the parameter panel with ENTER on each of its twelve fields,
# and the archive preview accepted.
defaults_to_installation() {
  expect_row 1 "UPGRADE NOTES"
  keys Enter
  expect_row 1 "PARAMETER ENTRY"
  for ((i = 0; i < 12; i++)); do keys Enter; done
  expect_row 22 'type "R" to re-enter parameters'
  keys Enter
  expect_row 1 "SOFTWARE INSTALLATION PREVIEW"
  keys Enter
}
# From the archive results to the end: each list and the notes with ENTER.
results_to_end() {
  for title in "STARTUP FILE TAILORING PREVIEW" "STARTUP FILE TAILORING RESULTS" "INSTALLATION NOTES"; do
    keys Enter
    expect_row 1 "$title"
  done
  expect_row 22 "DRAVINST COMPLETED, press ENTER"
  keys Enter
  wait_until exited || fail "$session did not end"
}
log() { cat "$c/KORAX/ISPF/DRAVINST.LOG" 2> /dev/null; }
no_temporaries() {
  local left
  left=$(find "$c" -name '*.pkunzip-*')
  [[ -z "$left" ]] || fail "temporary files left: $left"
}

copy() {
  local size=$(($(size_kb "$disks/PKUNZIP.EXE") * 3 / 4))
  small_c $size $size
  start copy
  defaults_to_installation
  expect_row 22 "Copy failed (fatal)"
  expect_row 24 "DRAVINST ABORTED"
  [[ ! -e "$c/KORAX/ISPF/PKUNZIP.EXE" ]] || fail "a copy of $(stat -c %s "$c/KORAX/ISPF/PKUNZIP.EXE") bytes is left"
  [[ "$(log)" == $'A:PKUNZIP.EXE\r\n0 File(s) copied\r' ]] || fail "log: $(log)"
  [[ -z "$(find "$c/KORAX" -name V0301007)" ]] || fail "an archive was unpacked"
}

archives() {
  # Every archive unpacked on an ordinary disk, to compare with.
  local name
  for zip in "$disks"/*.ZIP; do
    name=$(basename "$zip" .ZIP)
    mkdir -p "$work/whole/$name"
    "$disks/PKUNZIP.EXE" -O "$zip" "$work/whole/$name" > /dev/null || fail "$zip does not unpack"
  done
  # Room for the tool and the texts, not for the sort utility.
  local tool_kb biggest_kb room_kb
  tool_kb=$(size_kb "$disks/PKUNZIP.EXE")
  biggest_kb=$(size_kb "$(ls -S "$work/whole/ZERUVADI"/* | head -1)")
  room_kb=$((biggest_kb / 2 < 1024 ? biggest_kb / 2 : 1024))
  ((room_kb >= 64 && biggest_kb > tool_kb + 64)) ||
    { echo "the sort utility ($biggest_kb KB) is too small to fill a disk: cannot run"; exit 77; }
  small_c $((tool_kb + room_kb)) $((tool_kb + 64))
  start archives
  defaults_to_installation
  expect_row 1 "SOFTWARE INSTALLATION RESULTS"
  expect_row 22 'Press ENTER to CONTINUE, type "Q" to QUIT . . .'
  # Each row: "Install A:NAME.ZIP ... to  C:\KORAX\DIR ... status".
  local line status dir host installed=0
  for r in $(seq 3 18); do
    line=$(row "$r")
    [[ "$line" == "Install "* ]] || continue
    name=$(echo "${line:8:15}" | sed 's/^A://; s/\.ZIP *$//')
    dir=$(echo "${line:28:30}" | sed 's/ *$//')
    status=$(echo "${line:61:19}" | sed 's/ *$//')
    host=$c/${dir#C:\\}
    host=${host//\\//}
    if [[ "$status" == "installed" ]]; then
      installed=$((installed + 1))
      while IFS= read -r -d '' f; do
        cmp -s "$f" "$host/${f#"$work/whole/$name/"}" || fail "$name shows installed without ${f#"$work/whole/$name/"} whole"
      done < <(find "$work/whole/$name" -type f -print0)
    elif [[ "$name" == ZERUVADI ]]; then
      [[ -z "$(ls -A "$host")" ]] || fail "ZERUVADI holds $(ls -A "$host")"
    fi
    [[ "$status" == "installed" || "$status" == "INSTALL FAILED <===" ]] || fail "$name: $status"
  done
  row_has 10 "ZERUVADI.ZIP" && ! row_has 10 "installed" || fail "the sort utility: $(row 10)"
  ((installed > 0)) || fail "nothing was installed"
  log | grep -qE 'No space left on device|File too large' || fail "log: $(log)"
  no_temporaries
  results_to_end
  no_temporaries
}

cobol() {
  command -v cobc > /dev/null || { echo "cobc not found: cannot run"; exit 77; }
  start cobol
  defaults_to_installation
  expect_row 1 "SOFTWARE INSTALLATION RESULTS"
  results_to_end
  local sample=$c/KORAX/SAMPJCL
  [[ -f "$sample/ZEMSAMP.CBL" ]] || fail "SAMPJCL holds no ZEMSAMP.CBL: $(ls "$sample")"
  (cd "$sample" && cobc -x ZEMSAMP.CBL) || { fail "ZEMSAMP.CBL does not compile"; return; }
  # The sanitizer build's ZEMBAK.so needs its run time in front of the
  # uninstrumented COBOL program.
  (cd "$sample" && LD_PRELOAD=${SANITIZER_PRELOAD:-} \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" COB_LIBRARY_PATH=../VENTACBL ./ZEMSAMP \
    > "$work/zemsamp.txt") || fail "ZEMSAMP ended with $?"
  diff -u "$zemsamp_expected" "$work/zemsamp.txt" || fail "ZEMSAMP displayed something else"
}

case $scenario in
  copy | archives | cobol) "$scenario" ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac

finish "dravinst $scenario"
