#!/usr/bin/env bash
# Closing during the installation: the mirrors send slowly, so the download
# page shows its progress for a while (screenshot
# build/screens/run-close-install-download.png: the speed left, the
# percentage right); Alt+F4 opens question 87 while the download runs and
# the question stays open until the download has ended and the installation
# has begun ("Begin install..." in the log); "Yes" then comes before the
# installation refreshed the shell's icons. The window is hidden and its
# thread waits for the installation worker, whose icon refresh broadcasts a
# settings change to every top-level window, this hidden one included: the
# process has to end within 40 s all the same, its log ending with
# "Exit app.". Both recorded reports carry the release's version without its
# dots ("1141"), and the install log has no progress lines ("pos:"), which
# belong to the information view alone.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/tests/wine/setup_run_prologue.sh"
run_scenario_begin
# 64 KiB/s each: the 4 MiB package takes about 15 s, time for the question.
RUN_SLOW_BANDWIDTH=65536 run_start_mirrors --bandwidth 65536 || exit 1
screens=$root/build/screens

run_open_window || exit 1
run_click_install || exit 1
check "the download is running" run_wait_sending || exit 1
# With an eighth of the package on disk the page shows its speed and
# percentage; the download has most of its 15 s still to run.
check "an eighth of the package is on disk" \
  run_wait_target_bytes $(($(stat -c %s "$RUN_PACKAGE") / 8)) 60
wine_screenshot "$screens/run-close-install-download.png"

question=""
find_question() { question=$(wine_find_window "$RUN_PRODUCT"); }
wine_key "$window" alt+F4
check "Alt+F4 asks the question" find_question || exit 1
check "the download ends and the installation begins behind the question" \
  run_wait_log "Begin install..." 180 || exit 1
# "Yes" is the question's first button.
xdotool mousemove --window "$question" 310 198 click 1
asked=$(date +%s)
refreshed_before=no
run_log_has "Refresh Icons Finish." && refreshed_before=yes
check "\"Yes\" came before the shell's icons were refreshed" [ "$refreshed_before" = no ]
check "the setup ends within 40 s of \"Yes\"" wine_wait 40
ended_after=$(($(date +%s) - asked))
check "the log ends with Exit app." run_log_has "Exit app."
check "the install log has no progress lines" bash -c '! tr -d "\r" <"$0" | grep -q "pos:"' "$RUN_LOG"

start_report=$(run_report_of start)
check "a start report was recorded" [ -n "$start_report" ]
check "the start report's app object: version \"1141\"" run_versions_are "$start_report" 1141 1
end_report=""
for report in $(run_reports); do
  grep -qE '"install_status" *: *"start"' "$report/json_data" 2>/dev/null || end_report=$report
done
check "an end report was recorded" [ -n "$end_report" ]
check "the end report's app and install objects: version \"1141\"" \
  run_versions_are "$end_report" 1141 2

echo "timing: ended ${ended_after} s after \"Yes\""
if [ "$failures" -ne 0 ]; then
  tr -d '\r' <"$RUN_LOG" | tail -n 30 | sed 's/^/  | /'
  [ -n "$end_report" ] && sed 's/^/  report: /' "$end_report/json_data"
fi
[ "$failures" -eq 0 ]
