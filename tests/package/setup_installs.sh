#!/usr/bin/env bash
# Run on an X display (inside xvfb-run): starts holmvale-setup (the command
# given) in a home of its own, types the install directory TARGET (a host
# path, typed as the DOS path on C:) and presses OK, answers the
# completion box, and checks that TARGET holds the program and the help
# file and that the menu entry made for the program starts it with the
# icon ICON. Usage: setup_installs.sh TARGET ICON COMMAND...
set -uo pipefail
target=$1 icon=$2
shift 2
# shellcheck source=tests/package/program_on_display.sh
source "$(dirname "$0")/program_on_display.sh"
start_program "$@"

await shows_windows 1 || fail "the setup window never showed"
window=$(windows | head -n 1)
xdotool windowfocus --sync "$window"
# The path field has the focus; its text is replaced by the target's DOS path.
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 5 "C:${target//\//\\}"
xdotool key Return
# The box that says the installation is complete; OK ends setup.
await shows_windows 2 || fail "setup showed no box after OK"
box=$(windows | grep -vx "$window" | head -n 1)
xdotool windowfocus --sync "$box"
xdotool key Return
await ended || fail "setup did not end: $(names | tr '\n' ';')"
wait "$pid"
pid=

[ -x "$target/holmvale" ] || fail "$target/holmvale is not installed"
[ -f "$target/Holmvale.hlp" ] || fail "$target/Holmvale.hlp is not installed"
entry=$XDG_DATA_HOME/applications/progman-holmvale-holmvale.desktop
[ -f "$entry" ] || fail "no menu entry $entry"
grep -qx "Icon=$icon" "$entry" || fail "the entry's icon is not $icon: $(grep '^Icon=' "$entry")"
grep -qx "Exec=$target/holmvale" "$entry" || fail "the entry does not start $target/holmvale: $(grep '^Exec=' "$entry")"
echo "installed into $target; menu entry $(grep '^Icon=' "$entry")"
