#!/usr/bin/env bash
# Drives pnxsio_terminal_demo on a real terminal under tmux: types into the
# panel's fields, moves with Tab, Shift-Tab and the arrows, uses the editing
# keys, presses F-keys and Enter, and checks what the pane shows and what the
# program got back; then the one-field entry, a terminal that is too small,
# and a terminating signal. Each check polls the pane with a time-out; the
# tmux server runs on its own socket and is killed at the end.
#
#   pnxsio_tmux_test.sh PATH_TO_pnxsio_terminal_demo
set -u

demo=${1:?usage: $0 PATH_TO_pnxsio_terminal_demo}
. "$(dirname "$0")/../../scripts/tmux-test-lib.sh" korax-pnxsio

cursor_is() { [[ "$(tmx display -p -t "$session" '#{cursor_x},#{cursor_y}')" == "$1" ]]; }
lines_in() { [[ -f "$1" && $(wc -l < "$1") -ge $2 ]]; }
exists() { [[ -f "$1" ]]; }

expect_cursor() {  # x,y
  wait_until cursor_is "$1" ||
    fail "cursor not at $1 but at $(tmx display -p -t "$session" '#{cursor_x},#{cursor_y}')"
}
# The program's answer to call number n (line n + 1 of the result file).
expect_result() {  # result file, n, line it must hold
  wait_until lines_in "$1" $(($2 + 1)) || { fail "no result $2"; return; }
  local got
  got=$(sed -n "$(($2 + 1))p" "$1")
  [[ "$got" == *"$3"* ]] || fail "result $2 is '$got', wanted '$3'"
}

# Starts the demo in a shell that notes the terminal modes before and after it
# and its exit status, then waits. The shell catches Ctrl-C so that it lives
# on to note them (the demo gets the signal's default disposition).
start() {  # session name, width, height, demo arguments...
  session=$1
  local width=$2 height=$3
  shift 3
  tmx new-session -d -s "$session" -x "$width" -y "$height" \
    sh -c 'd=$1; shift; trap : INT; stty -g > "$d.before"; LANG=C.UTF-8 "$@"; echo "exit=$?" > "$d.exit";
           stty -g > "$d.after"; exec sleep 600' sh "$work/$session" "$demo" "$@"
}

# The demo has ended: its exit status, and the terminal given back as it was.
expect_end() {  # exit status
  wait_until exists "$work/$session.exit" || { fail "$session did not end"; return; }
  [[ "$(cat "$work/$session.exit")" == "exit=$1" ]] || fail "$session: $(cat "$work/$session.exit"), wanted exit=$1"
  wait_until exists "$work/$session.after" || fail "$session: no terminal modes after the end"
  cmp -s "$work/$session.before" "$work/$session.after" || fail "$session: terminal modes not restored"
  [[ "$(tmx display -p -t "$session" '#{alternate_on} #{cursor_flag}')" == "0 1" ]] ||
    fail "$session: alternate screen or hidden cursor left behind"
}

# --- The panel: fields, editing keys, ending keys -------------------------
results="$work/panel.results"
start panel 80 25 "$results"
expect_row 1 "-- PNXSIO TERMINAL TEST --"
expect_row 1 "READY"
expect_row 25 "²─█"
expect_row 7 "╔══╗ ░▒▓ ü"
tmx capture-pane -p -e -t panel | sed -n 3p | grep -q $'\e\\[92m' || fail "input fields not in bright green"
expect_cursor 10,2

# A character typed outside a field: "INPUT INHIBITED" and the bell; the
# next key erases the message.
bell() { [[ "$(tmx display -p -t "$session" '#{window_bell_flag}')" == "$1" ]]; }
bell 0 || fail "a bell before any was due"
tmx send-keys -t panel Up q
expect_row 25 "INPUT INHIBITED"
wait_until bell 1 || fail "no bell for the refused character"
tmx send-keys -t panel Down
wait_until row_is 25 "²─█" || fail "INPUT INHIBITED not erased: '$(row 25)'"
expect_cursor 10,2

tmx send-keys -t panel abc
expect_row 3 "NAME ===> ABC"
expect_cursor 13,2
tmx send-keys -t panel Tab
expect_cursor 29,2
tmx send-keys -t panel 12
expect_row 3 "CODE: 12"
tmx send-keys -t panel BTab
expect_cursor 29,2
tmx send-keys -t panel BTab
expect_cursor 10,2
tmx send-keys -t panel Down Down
expect_cursor 10,4
tmx send-keys -t panel hello Left Left X
expect_row 5 "LINE ===> HELXO"
expect_cursor 14,4
tmx send-keys -t panel F5
expect_result "$results" 1 "key=003F row=4 col=14 name=[ABC       ] code=[12  ] line=[HELXO               ]"
expect_row 1 "KEY 003F"

# The next call starts on the saved row; Tab takes the line field.
tmx send-keys -t panel Tab
expect_cursor 10,4
tmx send-keys -t panel IC ab
expect_row 5 "LINE ===> ABHELXO"
tmx send-keys -t panel BSpace DC
expect_row 5 "LINE ===> AHELXO"
expect_cursor 11,4
tmx send-keys -t panel C-End
wait_until row_is 5 "LINE ===> A" || fail "Ctrl-End did not erase: '$(row 5)'"
tmx send-keys -t panel Home
expect_cursor 10,2
tmx send-keys -t panel NPage
expect_cursor 10,4
tmx send-keys -t panel Up
expect_cursor 10,3
tmx send-keys -t panel Up Right
expect_cursor 11,2
tmx send-keys -t panel Home
expect_cursor 10,2
tmx send-keys -t panel Enter
expect_result "$results" 2 "key=000D row=2 col=10 name=[ABC       ] code=[12  ] line=[A                   ]"

n=2
for pair in PPage:0024 M-1:0078 M--:0082 M-=:0083 M-j:0024 F1:003B F10:0044 F11:0082 F12:0083 S-F1:0054 \
    M-F2:0069 End:004F Escape:001B; do
  n=$((n + 1))
  tmx send-keys -t panel "${pair%%:*}"
  expect_result "$results" $n "key=${pair##*:} "
done
tmx send-keys -t panel F3
expect_result "$results" $((n + 1)) "key=003D "
expect_end 0

# --- Ctrl-S is a key, not the terminal's flow control that freezes the screen
results="$work/xoff.results"
start xoff 80 25 "$results"
expect_cursor 10,2
tmx send-keys -t xoff C-s a
expect_row 3 "NAME ===> ‼A"
tmx send-keys -t xoff F3
expect_result "$results" 1 "key=003D row=2 col=12 name=["$'\x13'"A        ]"
expect_end 0

# --- One field keyed through the screen items -----------------------------
results="$work/field.results"
start field 80 25 "$results" --field
expect_row 3 "ANSWER:  ABC"
expect_cursor 9,2
tmx send-keys -t field x BSpace y z Enter
expect_result "$results" 1 "field=[yzC   ]"
expect_end 0

# --- Too small a terminal, then made large enough ------------------------
results="$work/small.results"
start small 60 20 "$results"
expect_row 1 "needs a screen of 80 x 25"
expect_row 2 "The terminal is 60 x 20"
tmx resize-window -t small -x 80 -y 25
expect_row 1 "-- PNXSIO TERMINAL TEST --"
expect_cursor 10,2
tmx send-keys -t small F3
expect_result "$results" 1 "key=003D row=2 col=10 name=[          ]"
expect_end 0

# --- A terminating signal or Ctrl-C still gives the terminal back --------
results="$work/signal.results"
start signal 80 25 "$results"
expect_row 25 "²─█"
pid=$(sed -n 's/^pid=//p' "$results")
kill -TERM "$pid"
expect_end 143

results="$work/interrupt.results"
start interrupt 80 25 "$results"
expect_row 25 "²─█"
tmx send-keys -t interrupt C-c
expect_end 130

# --- A terminal that goes away ends the program, even with hangups ignored -
results="$work/hangup.results"
tmx new-session -d -s hangup -x 80 -y 25 \
  sh -c 'trap "" HUP; LANG=C.UTF-8 exec "$@"' sh "$demo" "$results"
session=hangup
expect_row 25 "²─█"
pid=$(sed -n 's/^pid=//p' "$results")
tmx kill-session -t hangup
gone() { ! kill -0 "$pid" 2>/dev/null; }
if ! wait_until gone; then
  fail "the program goes on without its terminal"
  kill -KILL "$pid" 2>/dev/null
fi

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all terminal checks passed"
