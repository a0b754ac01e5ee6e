# The checks every Wine test script counts: `check DESCRIPTION COMMAND...`
# runs the command, prints "ok:" or "FAILED:" with the description, and
# counts the failures in `failures` (the script ends with their verdict).
failures=0
check() { # description, command...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); return 1; fi
}

# Polls `command...` every quarter second until it succeeds, for at most
# SECONDS: a check of what a key or click changes waits for the change itself,
# not for a fixed time. Only the last try's output is shown.
within() { # seconds command...
  local tries=$(($1 * 4)) i out
  shift
  for i in $(seq 1 "$tries"); do
    out=$("$@" 2>&1) && { [ -z "$out" ] || printf '%s\n' "$out"; return 0; }
    [ "$i" = "$tries" ] || sleep 0.25
  done
  [ -z "$out" ] || printf '%s\n' "$out"
  return 1
}
