#!/usr/bin/env bash
# Drives key_echo_demo on a real terminal under tmux: bytes that are no
# character (not UTF-8, or any byte above 0x7F under LANG=C) each give one
# key, and every key sent with them in the same write still arrives; a
# terminating signal leaves the normal screen with the cursor on its last
# line, as the program's own end does. Each check polls with a time-out; the
# tmux server runs on its own socket and is killed at the end.
#
#   keyboard_tmux_test.sh PATH_TO_key_echo_demo
set -u

demo=${1:?usage: $0 PATH_TO_key_echo_demo}
. "$(dirname "$0")/../../scripts/tmux-test-lib.sh" korax-keyboard

ended() { grep -qx '00:3D' "$1" 2>/dev/null; }
ready() { grep -qx ready "$1" 2>/dev/null; }
pane_is() { [[ "$(pane_state "$1")" == "$2" ]]; }

# Sends the bytes to the demo in one go, then F3, and compares the keys it
# read (F3's own "00:3D" last) with the expected ones.
check() {  # name, locale, hex bytes, expected keys "CC:SS ..."
  local name=$1 locale=$2 bytes=$3 expected=$4
  local results="$work/$name.keys"
  session=$name
  tmx new-session -d -s "$name" -x 80 -y 25 \
    sh -c 'LANG=$1 LC_ALL=$1 exec "$2" "$3"' sh "$locale" "$demo" "$results"
  wait_until ready "$results" || { fail "$name: the demo did not start"; return; }
  # shellcheck disable=SC2086  # one argument per byte
  tmx send-keys -t "$name" -H $bytes
  tmx send-keys -t "$name" F3
  wait_until ended "$results" || { fail "$name: no F3 after the bytes: $(tr '\n' ' ' < "$results")"; return; }
  local got
  got=$(sed '1d' "$results" | tr '\n' ' ')
  [[ "$got" == "$expected 00:3D " ]] || fail "$name: keys '$got', wanted '$expected 00:3D '"
}

check utf8-bad-byte C.UTF-8 "61 ff 62 63" "61:00 00:00 62:00 63:00"
check utf8-cut-short C.UTF-8 "c3 41 c3 a9 e2 94 80 80 0d" "00:00 41:00 82:00 C4:00 00:00 0D:1C"
check c-locale C "61 c3 a9 62 1b 78" "61:00 00:00 00:00 62:00 00:2D"

# The demo ended by SIGTERM, sent to the pane's process group, in a shell
# that lives on to note its exit status (the demo gets the signal's default
# disposition) and writes nothing to the terminal, so that the cursor stays
# where the demo left it.
signal_ends_on_last_line() {
  local name=signal results="$work/signal.keys"
  session=$name
  tmx new-session -d -s "$name" -x 80 -y 25 \
    sh -c 'trap : TERM; "$1" "$2"; echo "exit=$?" > "$2.exit"; exec sleep 600' sh "$demo" "$results"
  wait_until ready "$results" || { fail "$name: the demo did not start"; return; }
  kill -TERM -- "-$(tmx display -p -t "$name" '#{pane_pid}')"
  wait_until [ -f "$results.exit" ] || { fail "$name: the demo did not end"; return; }
  [[ "$(cat "$results.exit")" == "exit=143" ]] || fail "$name: $(cat "$results.exit"), wanted exit=143"
  # tmux may not have read the demo's last output yet: poll the pane.
  wait_until pane_is "$name" "0 24" ||
    fail "$name: alternate screen and cursor row '$(pane_state "$name")', wanted '0 24'"
}
signal_ends_on_last_line

finish "keyboard terminal"
