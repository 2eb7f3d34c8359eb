# Shared by the terminal tests that drive a program under tmux: a tmux server
# on a socket of its own (never another session), a scratch directory removed
# at the end, and checks that poll the pane with a time-out instead of
# sleeping. Source it with the socket's name:
#   . scripts/tmux-test-lib.sh korax-something
# then start sessions with tmx new-session ... and set $session for row().

command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
unset TMUX  # a server of our own, even when run from inside tmux

work=$(mktemp -d)
socket="$1-$$"
tmx() { tmux -L "$socket" -f "$work/tmux.conf" "$@"; }
cleanup() { tmx kill-server 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

term=tmux-256color
infocmp "$term" >/dev/null 2>&1 || term=screen
cat > "$work/tmux.conf" <<CONF
set -g default-terminal "$term"
set -g status off
set -g remain-on-exit on
CONF

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Polls "$@" until it succeeds; false after the time-out.
wait_until() {
  local deadline=$((SECONDS + 15))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

session=""
row() { tmx capture-pane -p -t "$session" | sed -n "${1}p"; }
row_has() { [[ "$(row "$1")" == *"$2"* ]]; }
row_is() { [[ "$(row "$1")" == "$2" ]]; }
expect_row() {  # row, text it must hold
  wait_until row_has "$1" "$2" || fail "row $1 does not show '$2': '$(row "$1")'"
}
# Whether the pane shows the alternate screen (1) or the normal one (0), and
# the cursor's row from 0: "0 24".
pane_state() { tmx display -p -t "$1" '#{alternate_on} #{cursor_y}'; }
# Ends the script: after a failure the count and the pane of the last
# session, and exit code 1; else the line that says what passed.
finish() {  # what was checked
  if ((failures > 0)); then
    echo "$failures check(s) failed; the pane of $session:"
    tmx capture-pane -p -t "$session"
    exit 1
  fi
  echo "$1: all checks passed"
}
