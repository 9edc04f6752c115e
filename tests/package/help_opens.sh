#!/usr/bin/env bash
# Run on an X display (inside xvfb-run): starts the command given, in a home
# of its own, waits for its window, chooses Help > Contents from the
# keyboard and waits for the help viewer's window. Exits 0 when the help
# file opened, 1 otherwise (with what the program printed). Every wait is
# bounded.
set -uo pipefail
home=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
"$@" >"$home/output" 2>&1 &
pid=$!

fail() {
  echo "$1"
  sed 's/^/  /' "$home/output"
  exit 1
}
# The names of the process's visible windows, one a line.
names() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do xdotool getwindowname "$id"; done
}
# Polls (every tenth of a second, for at most 30 seconds) until the
# command given succeeds.
await() {
  local i
  for ((i = 0; i < 300; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
shows() { names | grep -Eq "$1"; }
shows_windows() { [ "$(names | wc -l)" -ge "$1" ]; }

await shows '^Holmvale$' || fail "the main window never showed"
window=$(xdotool search --onlyvisible --pid "$pid" --name '^Holmvale$' | head -n 1)
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers alt+h
# The menu opens as a second window.
await shows_windows 2 || fail "the Help menu did not open"
xdotool key c
# The viewer's window is named after its topic; an error box says "Error".
await shows ' - Help$|^Error$' || fail "neither the help nor an error showed"
shows ' - Help$' || fail "the help file did not open: $(names | tr '\n' ';')"
echo "help window: $(names | grep ' - Help$')"
