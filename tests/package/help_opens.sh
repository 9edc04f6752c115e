#!/usr/bin/env bash
# Run on an X display (inside xvfb-run): starts the command given, in a home
# of its own, waits for its window, chooses Help > Contents from the
# keyboard and waits for the help viewer's window. Exits 0 when the help
# file opened, 1 otherwise (with what the program printed).
set -uo pipefail
# shellcheck source=tests/package/program_on_display.sh
source "$(dirname "$0")/program_on_display.sh"
start_program "$@"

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
