# The checks every Wine test script counts: `check DESCRIPTION COMMAND...`
# runs the command, prints "ok:" or "FAILED:" with the description, and
# counts the failures in `failures` (the script ends with their verdict).
failures=0
check() { # description, command...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); return 1; fi
}
