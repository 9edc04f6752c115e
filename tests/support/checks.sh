# Sourced by the shell tests: check WHAT COMMAND... runs the command and
# counts it in $passed or $failed, saying "FAIL: WHAT" for a failure.
passed=0 failed=0
check() {
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $what"
  fi
}
