#!/usr/bin/env bash
# Drives VELTRIX online on a real terminal under tmux: keys a sort job into the
# parameter panel QXSORT1, runs it with Enter and reads the result from the
# message line, pages through the help panels, tries a key the panel refuses,
# and ends with F3; checks the output file and the exit code. Each check polls
# the pane with a time-out; the tmux server runs on its own socket.
#
#   veltrix_tmux_test.sh PATH_TO_veltrix
set -u

veltrix=${1:?usage: $0 PATH_TO_veltrix}
. "$(dirname "$0")/../../scripts/tmux-test-lib.sh" korax-veltrix
session=veltrix
keys() { tmx send-keys -t veltrix "$@"; }

printf 'CCC\r\nAAA\r\nBBB\r\n' > "$work/in.txt"

tmx new-session -d -s veltrix -x 80 -y 25 -c "$work" \
  sh -c 'LANG=C.UTF-8 "$1"; echo "exit=$?" > exit.txt; exec sleep 600' sh "$veltrix"

# The panel with its banner; empty fields show as '~'.
expect_row 1 "SORT PARAMETER SPECIFICATION PANEL"
expect_row 1 "- VELTRIX Ver 1.1.01 ---"
expect_row 6 "//SORTIN   DD  DSN=~~~~"
expect_row 24 "<F1>=Help  <F3>=End"

# A key the panel does not take.
keys F2
expect_row 1 "INVALID PFKEY"

# The job: SORT mark, the input as text lines (RECFM A), the output, a field line.
# The cursor is on the command field after the refused key; Tab goes on to the SORT mark.
keys Tab S Tab
keys -l "in.txt"
keys Tab Tab A
keys Tab Tab Tab Tab
keys -l "out.txt"
keys Tab Tab Tab
keys -l "1,3,CH,A"
keys Enter
expect_row 1 "RECORDS SORTED=      3"
# Typed letters arrive in upper case: the input is found by the DOS case rule,
# the output is created under the name as typed.
wait_until test -f "$work/OUT.TXT" || fail "no output file: $(ls "$work")"
[[ "$(od -An -c "$work/OUT.TXT" 2>/dev/null | tr -s ' ')" == " A A A \r \n B B B \r \n C C C \r \n" ]] ||
  fail "output: $(od -An -c "$work/OUT.TXT" 2>/dev/null)"
# A successful run empties every field.
expect_row 6 "//SORTIN   DD  DSN=~~~~"

# Help: page one, page two with F8, back to page one with F7, out with F3.
keys F1
expect_row 1 " VELTRIX HELP SCREEN ONE "
keys F8
expect_row 1 " VELTRIX HELP SCREEN TWO "
keys F7
expect_row 1 " VELTRIX HELP SCREEN ONE "
keys F3
expect_row 1 "SORT PARAMETER SPECIFICATION PANEL"

# F3 ends the utility; the exit code is the status of the last run.
keys F3
wait_until test -f "$work/exit.txt" || fail "VELTRIX did not end"
[[ "$(cat "$work/exit.txt" 2>/dev/null)" == "exit=0" ]] || fail "$(cat "$work/exit.txt" 2>/dev/null)"

finish "veltrix online"
