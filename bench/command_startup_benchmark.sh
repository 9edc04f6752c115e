#!/bin/bash
# The start-up of hvtool's short verbs: each on an empty directory, where
# the whole time is the program's start, against the coreutils command that
# does the same (du -sb for size, find for search, ls -l for list), in
# alternating runs (bench/alternate.py). hvtool loads no Qt library, so its
# start should cost about as much as its peer's.
#
#   bench/command_startup_benchmark.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
runs=${2:-21}
hvtool="$build/bin/hvtool"
[ -x "$hvtool" ] || { echo "no $hvtool; build it first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME" "$work/empty"
"$hvtool" size "$work/empty" >/dev/null  # the first start writes the drive table

pair() {  # pair TITLE HVTOOL_ARGS PEER_COMMAND
  python3 "$here/alternate.py" --title "$1" --runs "$runs" --a "hvtool" "$hvtool $2" --b "${3%% *}" "$3"
}
echo "hvtool at $hvtool; $(nproc) cores"
pair "size of an empty directory" "size $work/empty" "du -sb $work/empty"
pair "search in an empty directory" "search $work/empty '*'" "find $work/empty -iname '*'"
pair "list of an empty directory" "list $work/empty" "ls -l $work/empty"
