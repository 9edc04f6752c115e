#!/usr/bin/env bash
# The bash completion of hvtool against the built hvtool: verbs, options,
# option values, sub-verbs and file names, each as a user types a line.
# Usage: completion_test.sh BIN_DIR COMPLETION_FILE
set -uo pipefail
bin_dir=$1 completion=$2
bash_completion=/usr/share/bash-completion/bash_completion
if [ ! -f "$bash_completion" ]; then
  echo "SKIP: bash-completion is not installed ($bash_completion)"
  exit 77
fi
# shellcheck disable=SC1090
source "$bash_completion"
# shellcheck disable=SC1090
source "$completion"
export PATH="$bin_dir:$PATH"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch disk.img notes.txt
mkdir docs

# The completions of the line typed so far (the cursor at its end), sorted,
# on one line.
complete_line() {
  local line=$1
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _hvtool hvtool "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

passed=0 failed=0
expect() {
  local line=$1 want=$2 got
  got=$(complete_line "$line")
  if [ "$got" = "$want" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL: "%s"\n  want: %s\n  got:  %s\n' "$line" "$want" "$got"
  fi
}

verbs=$(hvtool 2>&1 >/dev/null | sed -n 's/^  hvtool \([^ ]*\).*/\1/p' | sort | tr '\n' ' ' | sed 's/ $//')
[ -n "$verbs" ] || { echo "FAIL: hvtool printed no usage"; exit 1; }
expect 'hvtool ' "$verbs"
expect 'hvtool li' 'list'
expect 'hvtool d' 'delete detect diskcopy dos'
expect 'hvtool list docs --' '--attr --mask --order --sort'
expect 'hvtool list docs --sort ' 'date name size type'
expect 'hvtool list docs --order m' 'mixed'
expect 'hvtool list docs --sort date --order dirs ' 'disk.img docs notes.txt'
expect 'hvtool copy --' '--no --yes'
expect 'hvtool copy --yes n' 'notes.txt'
expect 'hvtool search docs *.txt --text ' ''
expect 'hvtool search docs *.txt --' '--case --text'
expect 'hvtool format ' 'disk.img docs notes.txt'
expect 'hvtool format disk.img --type 4 --' '--label --type'
expect 'hvtool dos ' 'dir fullpath'
expect 'hvtool dos dir ' 'disk.img docs notes.txt'
expect 'hvtool fat ' 'disk.img docs notes.txt'
expect 'hvtool fat disk.img ' 'get ls mkdir put rm'
expect 'hvtool fat disk.img put n' 'notes.txt'
expect 'hvtool fat disk.img@2 ' 'get ls mkdir put rm'
expect 'hvtool mkimage new.img --' '--fat --label --size'
expect 'hvtool mkimage new.img --size 64M --fat ' '16 32'
expect 'hvtool label ' 'disk.img docs notes.txt'
expect 'hvtool nosuchverb ' 'disk.img docs notes.txt'

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
