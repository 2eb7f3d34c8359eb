#!/usr/bin/env bash
# Drives one of the full-screen programs (VELTRIX, PVELTRIX, DRAVINST) under
# tmux and checks the terminal it leaves and the screen it redraws:
#   colours   after the program's own end and after a hangup, a plain line
#             that the shell prints next carries no attribute
# Each check polls the pane with a time-out; the tmux server runs on its own
# socket.
#
#   terminal_modes_tmux_test.sh veltrix|pveltrix|dravinst PATH_TO_PROGRAM
set -u

name=${1:?usage: $0 veltrix|pveltrix|dravinst PATH_TO_PROGRAM}
program=$(realpath "${2:?usage: $0 veltrix|pveltrix|dravinst PATH_TO_PROGRAM}")  # the panes start elsewhere
. "$(dirname "$0")/../../scripts/tmux-test-lib.sh" "korax-modes-$name"

# Of each program: what its first screen shows on its last row of text, and
# the keys that end it there.
case $name in
  veltrix | pveltrix)
    last_row=24 last_text="<F1>=Help  <F3>=End"
    end_keys=(F3)
    ;;
  dravinst)
    last_row=19 last_text="customized Panel, Message, SAMPJCL members"
    end_keys=(q Enter)
    ;;
  *) echo "unknown program $name"; exit 2 ;;
esac

keys() { tmx send-keys -t "$session" "$@"; }
pane_holds() { tmx capture-pane -p -t "$session" | grep -qF "$1"; }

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

colours

finish "$name terminal modes"
