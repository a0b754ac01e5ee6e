#!/usr/bin/env bash
# The setup executable under Wine, driven as a user would: it starts, writes
# its start-up lines to the install log, shows its window, ends on Escape and
# appends a new log section on every run; the debug file switches test mode.
set -uo pipefail
exe=$(readlink -f "$1")
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/tests/wine/window_test_prologue.sh"

# The executable itself: a 32-bit GUI program that asks for administrator
# rights.
check "PE32 GUI executable for Intel 80386" bash -c "file '$exe' | grep -q 'PE32 executable (GUI) Intel 80386'"
check "manifest requests requireAdministrator" grep -aq 'level="requireAdministrator"' "$exe"

wine_prepare || exit 1
xvfb_start || exit 1

docs=$(wine_documents)
log="$docs/Orvane/Orvane Downloader/Log/install.log"
debug_ini="$docs/KesDebugConfig.ini"
rm -rf "$docs/Orvane" "$debug_ini"
screens="$root/build/screens"
title="Orvane Downloader Installer"

# Starts the setup, waits for its window, saves a screenshot, runs the
# optional check while the window is open, presses Escape and waits for the
# process to end. Extra arguments go to the setup.
while_open=""
run_setup() { # screenshot-name args...
  local shot=$1; shift
  wine_start "$exe" "$@"
  local window
  if ! window=$(wine_window_id "$title" 300); then
    echo "FAILED: the setup window did not appear"; failures=$((failures + 1))
    wine_wait 5; return 1
  fi
  if ! wine_wait_painted "$window"; then
    echo "FAILED: the setup window was not painted"; failures=$((failures + 1))
  fi
  wine_screenshot "$screens/$shot.png"
  if [ -n "$while_open" ]; then $while_open; fi
  wine_key "$window" Escape
  if ! wine_wait 120; then
    echo "FAILED: the setup did not end after Escape"; failures=$((failures + 1)); return 1
  fi
}

# Lines of the last section of the log, without time prefixes and CRs.
last_section() {
  tr -d '\r' <"$log" | awk '/^-{40}$/ { n++; delete s; c=0; next } { s[c++]=$0 } END { for (i=0;i<c;i++) print s[i] }'
}
section_count() { tr -d '\r' <"$log" | grep -cx -- '----------------------------------------'; }

# First run.
run_setup first-run
check "install.log exists in Documents\\Orvane\\Orvane Downloader\\Log" test -f "$log"
header_is_exact() { # the file starts with the section header, in text mode
  local rule
  rule=$(printf -- '-%.0s' $(seq 40))
  cmp -s -n 71 "$log" <(printf '\r\n\r\n%s\r\n00:00:00 : Init Log OK.\r\n' "$rule")
}
check "section header: two empty lines, 40 hyphens, Init Log OK" header_is_exact
first=$(last_section)
check "setup init line with the framework version" grep -q '^[0-9][0-9]:[0-9][0-9]:[0-9][0-9] : Setup Init. Version 1.0.6.0$' <<<"$first"
check "system mode line of the 64-bit system" grep -q ' : System Mode : x64$' <<<"$first"
check "no test-mode line without the debug file" bash -c '! grep -q "Test Mode" <<<"$0"' "$first"
last_line_is_exit() { [ "$(grep -v '^$' <<<"$1" | tail -1 | cut -c12-)" = 'Exit app.' ]; }
check "Exit app. is the last line" last_line_is_exit "$first"

# Second run, with the debug file switching test mode and the debug view on,
# and with arguments that the setup must ignore.
printf '[root]\r\nsetup_test_mode=1\r\nshow_info_view=1\r\n' >"$debug_ini"
info_view_is_shown() { # within 20 s
  local i
  for i in $(seq 1 40); do
    xdotool search --onlyvisible --name '^Info View$' >/dev/null 2>&1 && return 0
    sleep 0.5
  done
  return 1
}
check_info_view() { check "the debug view is shown" info_view_is_shown; }
while_open=check_info_view
run_setup test-mode /S --option=x
while_open=""
if ! check "a second run appends a second section" [ "$(section_count)" = 2 ]; then
  echo "  install.log holds $(section_count) sections:"; tr -d '\r' <"$log" | sed 's/^/  | /'
fi
second=$(last_section)
test_mode_follows_system_mode() { grep -A1 'System Mode' <<<"$1" | tail -1 | grep -q ' : Test Mode : true$'; }
check "Test Mode : true follows the System Mode line" test_mode_follows_system_mode "$second"
check "Exit app. ends the second section too" last_line_is_exit "$second"
rm -f "$debug_ini"

echo "screenshots in $screens"
[ "$failures" -eq 0 ]
