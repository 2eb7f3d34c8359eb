#!/usr/bin/env bash
# Drives one of the full-screen programs (VELTRIX, PVELTRIX, DRAVINST) under
# tmux and checks the terminal it leaves and the screen it redraws:
#   colours   after the program's own end and after a hangup, a plain line
#             that the shell prints next carries no attribute
#   start     text the shell left right of column 80 is gone once the first
#             screen is drawn
#   resize    after the window went too small and back, then wider, the
#             screen is as it was and no cell right of column 80 holds text
#   suspend   Ctrl-Z and fg in an interactive shell: the program is back on
#             the normal screen, drawn afresh, its cursor where it was; after
#             its end the prompt stands on the last row, below the last screen
# Each check polls the pane with a time-out; the tmux server runs on its own
# socket.
#
#   terminal_modes_tmux_test.sh veltrix|pveltrix|dravinst PATH_TO_PROGRAM
set -u

name=${1:?usage: $0 veltrix|pveltrix|dravinst PATH_TO_PROGRAM}
program=$(realpath "${2:?usage: $0 veltrix|pveltrix|dravinst PATH_TO_PROGRAM}")  # the panes start elsewhere
. "$(dirname "$0")/../../scripts/tmux-test-lib.sh" "korax-modes-$name"

# Of each program: what its first screen shows on its top row and on its
# last row of text; the keys that end it there, and what its last screen
# then leaves on row 24 (nothing: the screen is cleared); the keys to a
# screen whose top row is 80 columns of text, and that row.
case $name in
  veltrix | pveltrix)
    first_row1="SORT PARAMETER SPECIFICATION PANEL" last_row=24 last_text="<F1>=Help  <F3>=End"
    end_keys=(F3) end_row24=""
    wide_keys=(F1) wide_row1=" VELTRIX HELP SCREEN ONE "
    ;;
  dravinst)
    first_row1="UPGRADE NOTES" last_row=19 last_text="customized Panel, Message, SAMPJCL members"
    end_keys=(q Enter) end_row24="DRAVINST TERMINATED"
    wide_keys=() wide_row1="UPGRADE NOTES"  # none: its title row ends in a blank
    ;;
  *) echo "unknown program $name"; exit 2 ;;
esac

keys() { tmx send-keys -t "$session" "$@"; }
pane_holds() { tmx capture-pane -p -t "$session" | grep -qF "$1"; }
pane_lacks() { ! pane_holds "$1"; }

# A program in a shell that prints a plain line after it.
start_then_plain_line() {  # session, shell commands before the program
  session=$1
  tmx new-session -d -s "$session" -x 80 -y 25 -c "$work" \
    sh -c "$2"'; LANG=C.UTF-8 "$1"; echo "plain line after"; exec sleep 600' sh "$program"
  expect_row "$last_row" "$last_text"
}
# The shell's plain line, with the attributes tmux holds for its cells: a
# capture of that row alone, since a capture of the pane gives only changes.
# The line starts on the program's last row, whose cells after the text keep
# the attributes the program drew them in.
expect_plain_line() {
  local n plain
  wait_until pane_holds "plain line after" ||
    { fail "$session: the shell printed nothing after the program"; return; }
  n=$(tmx capture-pane -p -t "$session" | grep -n "plain line after" | cut -d: -f1)
  plain=$(tmx capture-pane -e -p -t "$session" -S $((n - 1)) -E $((n - 1)))
  [[ "$plain" == "plain line after"* ]] || fail "$session: the shell's line is drawn as '$(cat -v <<< "$plain")'"
}
colours() {
  start_then_plain_line colours-end ":"
  keys "${end_keys[@]}"
  expect_plain_line

  # A hangup, sent to the pane's process group; the shell catches it and
  # lives on (the program gets the signal's default disposition).
  start_then_plain_line colours-hup "trap : HUP"
  kill -HUP -- "-$(tmx display -p -t "$session" '#{pane_pid}')"
  expect_plain_line
}

# The rows of the pane that hold text right of column 80, as "row: text".
text_right_of_80() {
  local LC_ALL=C.UTF-8 n=0 line  # columns are characters, not bytes
  while IFS= read -r line; do
    n=$((n + 1))
    [[ "${line:80}" == *[![:space:]]* ]] && echo "$n: ${line:80}"
  done < <(tmx capture-pane -p -t "$session")
}
expect_nothing_right_of_80() {  # when
  local left
  left=$(text_right_of_80)
  [[ -z "$left" ]] || fail "$session: text right of column 80 $1: $left"
}
start_over_wide_text() {
  session=start
  tmx new-session -d -s "$session" -x 120 -y 25 -c "$work" \
    sh -c 'for i in 1 2 3 4 5; do printf "%0119d\n" $i; done; LANG=C.UTF-8 "$1"; exec sleep 600' sh "$program"
  expect_row 1 "$first_row1"
  expect_row "$last_row" "$last_text"
  expect_nothing_right_of_80 "after the first screen"
}

# The screen's 80 columns, row by row.
screen_80() { tmx capture-pane -p -t "$session" | LC_ALL=C.UTF-8 cut -c1-80 | sed 's/ *$//'; }
screen_80_is() { [[ "$(screen_80)" == "$1" ]]; }
resize() { tmx resize-window -t "$session" -x "$1" -y "$2"; }
expect_too_small() {  # width
  wait_until row_has 2 "The terminal is $1 x 25" || fail "$session: no message at $1 x 25: '$(row 1)' '$(row 2)'"
}
# Too small, as wide as the screen, too small again, then wider than the
# screen: each step waits for the program's redraw. A terminal that wraps a
# full 80-column row and joins it again when it widens moves the cursor
# under the program.
resize_and_widen() {
  session=resize
  tmx new-session -d -s "$session" -x 80 -y 25 -c "$work" \
    sh -c 'LANG=C.UTF-8 "$1"; exec sleep 600' sh "$program"
  expect_row "$last_row" "$last_text"
  ((${#wide_keys[@]} == 0)) || keys "${wide_keys[@]}"
  expect_row 1 "$wide_row1"
  local before
  before=$(screen_80)
  resize 79 25
  expect_too_small 79
  resize 80 25
  expect_row 1 "$wide_row1"
  resize 79 25
  expect_too_small 79
  resize 120 25
  expect_row 1 "$wide_row1"
  wait_until screen_80_is "$before" ||
    fail "$session: the screen differs after widening: $(diff <(echo "$before") <(screen_80) | head -5)"
  expect_nothing_right_of_80 "after widening"
}

on_normal_screen() { [[ "$(pane_state "$session")" == 0* ]]; }
cursor() { tmx display -p -t "$session" '#{cursor_x},#{cursor_y} shown=#{cursor_flag}'; }
cursor_is() { [[ "$(cursor)" == "$1" ]]; }
prompt_on_last_row() { [[ "$(pane_state "$session")" == "0 24" ]] && row_is 25 'prompt$'; }
# The program started from an interactive shell with job control and a
# prompt of its own.
suspend_and_continue() {
  session=suspend
  tmx new-session -d -s "$session" -x 80 -y 25 -c "$work" \
    env -u PROMPT_COMMAND PS1='prompt$ ' HISTFILE=/dev/null LANG=C.UTF-8 bash --norc --noprofile -i
  expect_row 1 'prompt$'
  keys -l "$program"
  keys Enter
  expect_row "$last_row" "$last_text"
  local before above
  before=$(cursor)
  keys C-z
  wait_until pane_holds "Stopped" || fail "$session: the program did not stop"
  keys -l fg
  keys Enter
  expect_row "$last_row" "$last_text"
  wait_until on_normal_screen || fail "$session: after fg the program stays on the alternate screen"
  wait_until pane_lacks "Stopped" || fail "$session: the screen is not drawn afresh after fg"
  wait_until cursor_is "$before" || fail "$session: the cursor is at $(cursor) after fg, was at $before"

  keys "${end_keys[@]}"
  wait_until prompt_on_last_row ||
    fail "$session: after the end the prompt is not on the last row: '$(pane_state "$session")' '$(row 25)'"
  above=$(tmx capture-pane -p -t "$session" | head -24)
  ! grep -q 'prompt\$' <<< "$above" || fail "$session: a prompt over the screen: $(grep 'prompt\$' <<< "$above")"
  if [[ -n "$end_row24" ]]; then
    row_has 1 "$first_row1" || fail "$session: row 1 shows '$(row 1)', wanted '$first_row1'"
    row_has 24 "$end_row24" || fail "$session: row 24 shows '$(row 24)', wanted '$end_row24'"
  else
    [[ -z "${above//[[:space:]]/}" ]] ||
      fail "$session: text left over the cleared screen: $(grep -v '^ *$' <<< "$above" | head -3)"
  fi
}

colours
start_over_wide_text
resize_and_widen
suspend_and_continue

finish "$name terminal modes"
