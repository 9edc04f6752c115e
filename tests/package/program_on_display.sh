# shellcheck shell=bash
# Sourced by the scripts that drive a program on an X display (inside
# xvfb-run): start_program starts the command given in a home of its own
# and keeps its process id in $pid; the helpers look at its windows and
# wait, each wait bounded, for what it shows. The program is ended, and its
# home removed, when the script exits.
home=$(mktemp -d)
pid=
end_program() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$home"
}
trap end_program EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share

start_program() {
  "$@" >"$home/output" 2>&1 &
  pid=$!
}

# Says what went wrong, with what the program printed, and exits 1.
fail() {
  echo "$1"
  sed 's/^/  /' "$home/output"
  exit 1
}

# The ids and the names of the program's visible windows, one a line.
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null; }
names() {
  local id
  for id in $(windows); do xdotool getwindowname "$id"; done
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
shows_windows() { [ "$(windows | wc -l)" -ge "$1" ]; }
ended() { ! kill -0 "$pid" 2>/dev/null; }
