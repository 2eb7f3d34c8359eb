#!/usr/bin/env bash
# Drives the real DRAVINST on a terminal under tmux, installing from
# distribution disks built for the test, in a scratch directory:
#   fresh       every default taken with ENTER from the one-directory set ALL:
#               each screen, the installed tree, the log, the 14 start-up
#               files, the completion and exit code 0; then the installed sort
#               utility runs the installed sample job
#   disks       the four disks inserted one at a time when asked for; then a
#               second run that answers Q at a disk prompt; then an update over
#               the install that keeps the user's data and .BAT/.CMD files
#   version     a VERSION file of V0301006: the run is aborted (exit code 8),
#               nothing installed
#   subdir      /D with a sub-directory, and R at the archive preview keeping
#               the values keyed
#   damaged     damaged archives (cut short; data damaged behind a sound marker):
#               their rows fail, the others are installed, and the exit code is 4
#   nolog       a directory named DRAVINST.LOG in the ISPF directory: the log
#               cannot be created; the command processor's message stands at
#               the cursor and the fatal error where it belongs
#   hangup      a hangup sent to the installer while PKUNZIP runs: it reaches
#               PKUNZIP, and the installer ends by it only after PKUNZIP
# Each check polls the pane with a time-out; the tmux server runs on its own
# socket.
#
#   dravinst_tmux_test.sh SCENARIO DRAVINST MAKE_DISKS_COMMAND_FILE EXPECTED_DIR VELTRIX
set -u

scenario=${1:?usage: $0 SCENARIO DRAVINST MAKE_DISKS_COMMAND_FILE EXPECTED_DIR VELTRIX}
dravinst=${2:?} disk_command=${3:?} expected=${4:?} veltrix=${5:?}
. "$(dirname "$0")/../../scripts/tmux-test-lib.sh" "korax-dravinst-$scenario"
# The terminal's alternate screen stays on, as in a user's terminal: the
# final screen must stay in the pane when the installer has ended.

mapfile -t make_disks < "$disk_command"
"${make_disks[@]}" --out "$work/disks" > /dev/null || { echo "FAIL: the disks cannot be built"; exit 1; }
disks=$work/disks
c=$work/c
mkdir -p "$c" "$work/a"

keys() { tmx send-keys -t "$session" "$@"; }
enters() { for ((i = 0; i < $1; i++)); do keys Enter; done; }
exited() { [[ -f "$work/exit-$session.txt" ]]; }

# Starts the installer with a drive table and a command tail.
start() {  # session name, KORAX_DRIVES, command tail...
  session=$1
  local drives=$2
  shift 2
  tmx new-session -d -s "$session" -x 80 -y 25 -c "$work" \
    sh -c 'name=$1 drives=$2 program=$3; shift 3
           KORAX_DRIVES=$drives LANG=C.UTF-8 "$program" "$@"; echo "exit=$?" > "exit-$name.txt"; exec sleep 600' \
    sh "$session" "$drives" "$dravinst" "$@"
}
expect_exit() {  # code
  wait_until exited || { fail "$session did not end"; return; }
  [[ "$(cat "$work/exit-$session.txt")" == "exit=$1" ]] || fail "$session: $(cat "$work/exit-$session.txt")"
}
# The disk in drive A: the files of one disk in place of the last one's.
insert_disk() {
  rm -f "$work/a"/*
  cp "$disks/DISK$1"/* "$work/a/"
}

# Upgrade notes, then the parameter panel with ENTER on each of its twelve
# fields (type, from, drive, directory, six components, tailoring, editor).
notes_and_defaults() {
  expect_row 1 "UPGRADE NOTES                                                KORAX INSTALLATION"
  expect_row 22 'Press ENTER to CONTINUE, type "Q" to QUIT . . .'
  keys Enter
  expect_row 1 "PARAMETER ENTRY"
  expect_row 3 "Type of install....................: I                       i=install, u=update"
  enters 12
  expect_row 22 'Press ENTER to CONTINUE, type "Q" to QUIT, type "R" to re-enter parameters . . .'
}
expect_panel_defaults() {
  expect_row 3 "Type of install....................: INSTALL"
  expect_row 4 "Install from drive.................: A:"
  expect_row 5 'Install to directory...............: C:\KORAX'
  expect_row 7 "Install KORAX base system?.........: Y                       selected - 3.0 mb"
  expect_row 10 "Install COBOL support for OS/2?....: N"
  expect_row 11 "Install COBOL support for WINDOWS?.: N"
  expect_row 12 "Install COBOL Online Reference?....: Y                       selected - 1.2 mb"
  expect_row 14 "Tailor KORAX startup BAT/CMD files?: Y                       selected"
  expect_row 16 "SPF editor option..................: KORAX"
}
# The rows of the archive list: entry n stands on row n + 2.
expect_archive_rows() {  # status text of the selected rows
  local names=(ISPF ISPFPROF ISPMLIB ISPPLIB ISPSLIB ISPTLIB CATALOG ZERUVADI TELMORA SAMPJCL)
  for i in "${!names[@]}"; do
    expect_row $((i + 3)) "A:${names[$i]}.ZIP"
    expect_row $((i + 3)) "$1"
  done
  expect_row 13 'Install A:COBCFG.ZIP    to  C:\KORAX\VENTACBL                '"$1"
  expect_row 16 'Bypass  A:COBOS2.ZIP    to  C:\KORAX\VENTACBL'
  expect_row 17 'Bypass  A:COBWIN.ZIP    to  C:\KORAX\VENTACBL'
  expect_row 18 'Install A:COBREF.ZIP    to  C:\KORAX\VENTACBL                '"$1"
}
# The two tailoring lists, the notes and the completion with its exit code.
tailoring_and_completion() {  # exit code
  expect_row 1 "STARTUP FILE TAILORING PREVIEW"
  expect_row 3 'Tailor C:\KORAX\ISPF\KORAX.DOS                               selected'
  expect_row 19 'Tailor C:\KORAX\ISPF\KORAXEND.CMD'
  keys Enter
  expect_row 1 "STARTUP FILE TAILORING RESULTS"
  expect_row 19 'Tailor C:\KORAX\ISPF\KORAXEND.CMD                            tailored'
  keys Enter
  expect_row 1 "INSTALLATION NOTES"
  expect_row 8 'All users should note that the command to start KORAX is "KORAX".'
  expect_row 22 "DRAVINST COMPLETED, press ENTER to ACKNOWLEDGE . . ."
  keys Enter
  expect_exit "$1"
  expect_row 22 "DRAVINST COMPLETED."
}
expect_installed() {  # root of the install
  for d in ISPF ISPFPROF ISPMLIB ISPPLIB ISPSLIB ISPTLIB CATALOG ZERUVADI TELMORA SAMPJCL VENTACBL; do
    [[ -f "$1/$d/V0301007" ]] || fail "no marker in $1/$d"
  done
}
same_files() {  # directory, expected directory
  for f in "$2"/*; do
    cmp -s "$f" "$1/$(basename "$f")" || fail "$1/$(basename "$f") differs from $f"
  done
}
checksums() { (cd "$c/KORAX" && find . -type f \( "$@" \) -print0 | sort -z | xargs -0 md5sum); }

fresh() {
  start fresh "A=$disks/ALL;C=$c"
  notes_and_defaults
  expect_panel_defaults
  keys Enter
  expect_row 1 "SOFTWARE INSTALLATION PREVIEW"
  expect_row 3 'Install A:ISPF.ZIP      to  C:\KORAX\ISPF                    selected'
  expect_archive_rows "selected"
  keys Enter
  expect_row 1 "SOFTWARE INSTALLATION RESULTS"
  expect_archive_rows "installed"
  expect_row 22 'Press ENTER to CONTINUE, type "Q" to QUIT . . .'
  keys Enter
  tailoring_and_completion 0

  expect_installed "$c/KORAX"
  [[ -x "$c/KORAX/ISPF/PKUNZIP.EXE" && -x "$c/KORAX/ZERUVADI/veltrix" ]] || fail "the programs do not run"
  [[ -f "$c/KORAX/VENTACBL/libsortengine.so" ]] || fail "no engine library"
  same_files "$c/KORAX/ISPF" "$expected/default"
  local log=$c/KORAX/ISPF/DRAVINST.LOG
  [[ "$(head -2 "$log")" == $'A:PKUNZIP.EXE\r\n1 File(s) copied\r' ]] || fail "log: $(head -2 "$log")"
  [[ $(grep -c '^Searching ZIP: ' "$log") -eq 14 ]] || fail "log: $(grep -c '^Searching ZIP' "$log") archives"
  ! grep -qE 'Refused|Damaged|Failed|Kept|not found' "$log" || fail "log: $(cat "$log")"

  # The installed sort utility runs the installed sample job, as the one built does.
  mkdir -p "$work/ref"
  cp "$c/KORAX/SAMPJCL/SORT01.JCL" "$c/KORAX/SAMPJCL/SORT01.DAT" "$work/ref/"
  (cd "$work/ref" && "$veltrix" SORT01.JCL > /dev/null) || fail "the built sort utility failed"
  (cd "$c/KORAX/SAMPJCL" && KORAX_DRIVES="C=$c" ../ZERUVADI/veltrix SORT01.JCL > "$work/sort.txt") ||
    fail "the installed sort utility failed: $(cat "$work/sort.txt")"
  grep -q "RECORDS SORTED=" "$work/sort.txt" || fail "sort: $(cat "$work/sort.txt")"
  cmp -s "$c/KORAX/SAMPJCL/SORT01.OUT" "$work/ref/SORT01.OUT" || fail "SORT01.OUT differs"
}

disks() {
  start disks "A=$work/a;C=$c"
  notes_and_defaults
  keys Enter
  expect_row 1 "SOFTWARE INSTALLATION PREVIEW"
  keys Enter
  expect_row 3 "Install Disk 1"
  expect_row 5 'Verify A:VERSION'
  expect_row 22 'Insert DISK 1 into drive A and press ENTER when ready, type "Q" to QUIT . . .'
  insert_disk 1
  keys Enter
  for disk in 2 3 4; do
    expect_row 3 "Install Disk $disk"
    expect_row 22 "Insert DISK $disk into drive A and press ENTER when ready"
    insert_disk $disk
    keys Enter
  done
  expect_row 1 "SOFTWARE INSTALLATION RESULTS"
  expect_archive_rows "installed"
  keys Enter
  tailoring_and_completion 0
  expect_installed "$c/KORAX"
  for f in libsortengine.so COBBASE2.TXT COBREF.TXT COBCFG.TXT; do
    [[ -f "$c/KORAX/VENTACBL/$f" ]] || fail "VENTACBL has no $f"
  done

  # Again, with disk 4 still in the drive: Q at the prompt for disk 1.
  start quit "A=$work/a;C=$c"
  notes_and_defaults
  expect_row 5 'Install to directory...............: C:\KORAX                exists <-----------'
  keys Enter
  expect_row 3 'Install A:ISPF.ZIP      to  C:\KORAX\ISPF                    will update <------'
  keys Enter
  expect_row 22 "Insert DISK 1 into drive A"
  keys q Enter
  expect_row 24 "DRAVINST TERMINATED"
  expect_exit 0

  # An update over the install: the user's data stay.
  for f in ISPFPROF/ISPFPROF.DAT ISPTLIB/ISPCMDS.DAT CATALOG/ISPCATLG.DAT VENTACBL/MFAPPLS.DAT; do
    printf 'user data\r\n' > "$c/KORAX/$f"
  done
  printf 'my profile notes\r\n' > "$c/KORAX/ISPFPROF/ISPFPROF.TXT"
  printf 'my own start\r\n' > "$c/KORAX/ISPF/KORAX.BAT"
  printf 'my own start\r\n' > "$c/KORAX/ISPF/KORAX.DOS"
  printf 'changed\r\n' > "$c/KORAX/ISPMLIB/ISPMLIB.TXT"
  local kept
  kept=$(checksums -path './ISPFPROF/*' -o -path './ISPTLIB/*' -o -path './CATALOG/*' -o -name MFAPPLS.DAT \
         -o -name COBCFG.TXT -o -name '*.BAT' -o -name '*.CMD')
  start update "A=$disks/ALL;C=$c"
  expect_row 1 "UPGRADE NOTES"
  keys Enter
  expect_row 3 "Type of install"
  keys U Enter
  enters 11
  expect_row 3 "Type of install....................: UPDATE"
  keys Enter
  expect_row 1 "SOFTWARE INSTALLATION PREVIEW"
  expect_row 3 'Install A:ISPF.ZIP      to  C:\KORAX\ISPF                    selected'
  for row in 4 8 9 13; do expect_row $row "UPDATE PROTECTED <="; done
  expect_row 4 'Bypass  A:ISPFPROF.ZIP  to  C:\KORAX\ISPFPROF'
  keys Enter
  expect_row 1 "SOFTWARE INSTALLATION RESULTS"
  expect_row 4 'Bypass  A:ISPFPROF.ZIP  to  C:\KORAX\ISPFPROF                UPDATE PROTECTED <='
  expect_row 5 'Install A:ISPMLIB.ZIP   to  C:\KORAX\ISPMLIB                 installed'
  keys Enter
  expect_row 8 'Bypass C:\KORAX\ISPF\KORAX.BAT                               UPDATE PROTECTED <='
  expect_row 13 'Tailor C:\KORAX\ISPF\KORAX.OS2                               selected'
  keys Enter
  expect_row 1 "STARTUP FILE TAILORING RESULTS"
  expect_row 3 'Tailor C:\KORAX\ISPF\KORAX.DOS                               tailored'
  expect_row 19 'Bypass C:\KORAX\ISPF\KORAXEND.CMD                            UPDATE PROTECTED <='
  keys Enter
  expect_row 22 "DRAVINST COMPLETED, press ENTER"
  keys Enter
  expect_exit 0
  [[ "$(checksums -path './ISPFPROF/*' -o -path './ISPTLIB/*' -o -path './CATALOG/*' -o -name MFAPPLS.DAT \
        -o -name COBCFG.TXT -o -name '*.BAT' -o -name '*.CMD')" == "$kept" ]] || fail "the update changed user files"
  for f in KORAX.DOS KORAXSET.DOS KORAX.OS2 KORAXEND.OS2; do
    cmp -s "$c/KORAX/ISPF/$f" "$expected/default/$f" || fail "$f was not rewritten"
  done
  [[ "$(cat "$c/KORAX/ISPMLIB/ISPMLIB.TXT")" != $'changed\r' ]] || fail "ISPMLIB.ZIP was not unpacked again"
}

version() {
  cp "$disks/ALL"/* "$work/a/"
  printf 'V0301006 \r\n' > "$work/a/VERSION"
  start version "A=$work/a;C=$c"
  notes_and_defaults
  keys Enter
  expect_row 1 "SOFTWARE INSTALLATION PREVIEW"
  keys Enter
  expect_row 22 "Invalid or unsupported version (fatal)"
  expect_row 24 "DRAVINST ABORTED"
  expect_row 1 "SOFTWARE INSTALLATION "
  expect_exit 8
  [[ -z "$(ls -A "$c")" ]] || fail "installed: $(ls -A "$c")"
}

subdir() {
  start subdir "A=$disks/ALL;C=$c" /D
  expect_row 1 "UPGRADE NOTES"
  keys Enter
  enters 4  # type, from, drive, directory
  expect_row 5 'Install to directory...............: C:\KORAX   \'
  expect_row 5 "optional sub-dir <-"
  keys -l "v31"
  keys Enter
  enters 5      # five components
  keys n Enter  # no Online Reference
  enters 2      # tailoring, editor
  expect_row 5 'Install to directory...............: C:\KORAX\V31'
  keys Enter
  expect_row 3 'Install A:ISPF.ZIP      to  C:\KORAX\V31\ISPF'
  expect_row 18 'Bypass  A:COBREF.ZIP    to  C:\KORAX\V31\VENTACBL'
  keys r Enter
  expect_row 1 "PARAMETER ENTRY"
  enters 4
  # The sub-directory field starts from the value keyed before.
  expect_row 5 'Install to directory...............: C:\KORAX   \V31'
  enters 6
  expect_row 12 "Install COBOL Online Reference?....: N"
  enters 3
  expect_row 22 'type "R" to re-enter parameters'
  keys Enter
  expect_row 1 "SOFTWARE INSTALLATION PREVIEW"
  expect_row 18 'Bypass  A:COBREF.ZIP    to  C:\KORAX\V31\VENTACBL'
  keys Enter
  expect_row 1 "SOFTWARE INSTALLATION RESULTS"
  expect_row 3 'Install A:ISPF.ZIP      to  C:\KORAX\V31\ISPF                installed'
  keys Enter
  expect_row 3 'Tailor C:\KORAX\V31\ISPF\KORAX.DOS'
  keys Enter
  expect_row 1 "STARTUP FILE TAILORING RESULTS"
  keys Enter
  expect_row 22 "DRAVINST COMPLETED, press ENTER"
  keys Enter
  expect_exit 0
  expect_installed "$c/KORAX/V31"
  grep -q 'CD \\KORAX\\V31\\ISPF' "$c/KORAX/V31/ISPF/KORAX.BAT" || fail "KORAX.BAT: $(head -12 "$c/KORAX/V31/ISPF/KORAX.BAT")"
  [[ ! -f "$c/KORAX/V31/VENTACBL/COBREF.TXT" ]] || fail "COBREF.ZIP was installed"
}

damaged() {
  cp "$disks/ALL"/* "$work/a/"
  # TELMORA.ZIP cut short; ZERUVADI.ZIP with its directory whole and its
  # marker sound, but the sort utility's data damaged.
  head -c 100 "$disks/ALL/TELMORA.ZIP" > "$work/a/TELMORA.ZIP"
  printf DAMAGED | dd of="$work/a/ZERUVADI.ZIP" bs=1 seek=$(($(stat -c %s "$work/a/ZERUVADI.ZIP") / 4)) \
    conv=notrunc 2> /dev/null
  start damaged "A=$work/a;C=$c"
  notes_and_defaults
  keys Enter
  expect_row 1 "SOFTWARE INSTALLATION PREVIEW"
  keys Enter
  expect_row 1 "SOFTWARE INSTALLATION RESULTS"
  expect_row 11 'Install A:TELMORA.ZIP   to  C:\KORAX\TELMORA                 INSTALL FAILED <==='
  expect_row 10 'Install A:ZERUVADI.ZIP  to  C:\KORAX\ZERUVADI                INSTALL FAILED <==='
  expect_row 9 'Install A:CATALOG.ZIP   to  C:\KORAX\CATALOG                 installed'
  expect_row 12 'Install A:SAMPJCL.ZIP   to  C:\KORAX\SAMPJCL                 installed'
  keys Enter
  tailoring_and_completion 4
  for d in TELMORA ZERUVADI; do [[ ! -f "$c/KORAX/$d/V0301007" ]] || fail "$d has a marker"; done
  [[ -z "$(ls -A "$c/KORAX/ZERUVADI")" ]] || fail "ZERUVADI holds $(ls -A "$c/KORAX/ZERUVADI")"
  for d in ISPF CATALOG SAMPJCL VENTACBL; do [[ -f "$c/KORAX/$d/V0301007" ]] || fail "$d not installed"; done
  for a in TELMORA ZERUVADI; do
    grep -q "damaged archive: $a.ZIP" "$c/KORAX/ISPF/DRAVINST.LOG" || fail "log: $(cat "$c/KORAX/ISPF/DRAVINST.LOG")"
  done
}

nolog() {
  mkdir -p "$c/KORAX/ISPF/DRAVINST.LOG"
  start nolog "A=$disks/ALL;C=$c"
  notes_and_defaults
  keys Enter
  expect_row 1 "SOFTWARE INSTALLATION PREVIEW"
  keys Enter
  expect_row 24 "DRAVINST ABORTED"
  expect_exit 8
  row_is 5 'Install A:PKUNZIP.EXE   to  C:\KORAX\ISPF                    installing  . . . .' ||
    fail "row 5: '$(row 5)'"
  row_is 22 "Copy failed (fatal)" || fail "row 22: '$(row 22)'"
  row_is 23 'File creation error - C:\KORAX\ISPF\DRAVINST.LOG' || fail "row 23: '$(row 23)'"
  row_is 24 "DRAVINST ABORTED" || fail "row 24: '$(row 24)'"
  [[ ! -e "$c/KORAX/ISPF/PKUNZIP.EXE" ]] || fail "PKUNZIP.EXE was copied"
}

hangup() {
  cp "$disks/ALL"/* "$work/a/"
  # PKUNZIP notes the installer's process and its own, and waits; it ends on
  # a hangup, and when the installer has gone.
  cat > "$work/a/PKUNZIP.EXE" << 'SCRIPT'
#!/bin/sh
target=$3
trap 'echo HUP > "$target/hangup"; exit 1' HUP
echo "$PPID $$" > "$target/started"
while [ "$(cut -d' ' -f4 /proc/$$/stat)" = "$PPID" ]; do sleep 0.05; done
SCRIPT
  chmod +x "$work/a/PKUNZIP.EXE"
  start hangup "A=$work/a;C=$c"
  notes_and_defaults
  keys Enter
  expect_row 1 "SOFTWARE INSTALLATION PREVIEW"
  keys Enter
  wait_until test -s "$c/KORAX/ISPF/started" || { fail "PKUNZIP did not start"; return; }
  local installer unzip
  read -r installer unzip < "$c/KORAX/ISPF/started"
  kill -HUP "$installer"
  expect_exit 129
  [[ "$(cat "$c/KORAX/ISPF/hangup" 2> /dev/null)" == HUP ]] || fail "the hangup did not reach PKUNZIP"
  ! kill -0 "$unzip" 2> /dev/null || fail "PKUNZIP runs on after the installer"
}

case $scenario in
  fresh | disks | version | subdir | damaged | nolog | hangup) "$scenario" ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac

finish "dravinst $scenario"
