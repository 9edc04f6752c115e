#!/usr/bin/env bash
# The manual pages: each formats without a warning and has a NAME line
# whatis can read, and hvtool(1) describes every verb, sub-verb and option
# of the built hvtool's usage text.
# Usage: man_pages_test.sh BIN_DIR MAN_DIR
set -uo pipefail
bin_dir=$1 man_dir=$2
. "$(dirname "$0")/../support/checks.sh"  # check, $passed, $failed

export LC_ALL=C.UTF-8
for page in holmvale.1 holmvale-setup.1 hvtool.1; do
  file=$man_dir/$page
  warnings=$(groff -ww -z -man "$file" 2>&1)
  check "$page formats without warnings: $warnings" test -z "$warnings"
  check "$page has a NAME line" bash -c 'lexgrog "$1" >/dev/null' _ "$file"
  check "$page renders" bash -c 'MANWIDTH=80 man -l "$1" 2>/dev/null | grep -q "^SYNOPSIS"' _ "$file"
done

# The page's verb headings, the lines after .TP, as plain text: "list DIR
# [--sort ...", "fat IMAGE ls [DIR]".
page=$man_dir/hvtool.1
headings=$(awk '/^\.TP/ { getline; print }' "$page" | sed 's/\\f[BIRP]//g; s/\\-/-/g')
usage=$("$bin_dir/hvtool" 2>&1 >/dev/null | sed -n 's/^  hvtool //p')
[ -n "$usage" ] || { echo "FAIL: hvtool printed no usage"; exit 1; }
while read -r verb rest; do
  check "hvtool.1 describes the verb $verb" grep -Eq "^$verb( |$)" <<<"$headings"
  # Sub-verbs: the lower-case words that begin the forms between " | ".
  if [[ $rest == *' | '* ]]; then
    for sub in $(tr -d '[]' <<<"$rest" | sed 's/ | /\n/g' | grep -o '\b[a-z][a-z-]*\b' | sort -u); do
      [[ $rest =~ (^|\| )([A-Z]+(\[@N\])?\ )*$sub( |$) ]] || continue
      check "hvtool.1 describes $verb $sub" grep -Eq "^$verb( [A-Z]+(\[@N\])?)* $sub( |$)" <<<"$headings"
    done
  fi
  for option in $(grep -o -- '--[a-z-]*' <<<"$rest"); do
    check "hvtool.1 describes $verb's option $option" grep -q -- "${option//-/\\\\-}" "$page"
  done
done <<<"$usage"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
