#!/usr/bin/env bash
# Closing during the download: the five mirrors send slowly, the install
# button starts the download, Alt+F4 (the close button is hidden on the
# download page) asks question 87 (a box of its own; screenshot
# build/screens/run-close-question.png, its text read back by OCR and
# compared with the English table's text 87); "No" leaves the download running;
# asked again, "Yes" ends the process within a few seconds, nothing is
# installed, and the end report
# recorded by the stand-in says the download was cancelled
# (install_status "donwload_cancel"); both reports carry the release's
# version without its dots ("1141"). The close comes once half the package is
# on disk (ten ranges over five blocks: none of them whole yet); the setup
# started again keeps what was written there, fetches only the rest,
# finishes and installs, and the mirrors serve less than 60 % of the
# package the second time (counted in their request logs).
# The exe ctest passes is the product build; the run uses the same sources
# built with the loopback descriptor (scripts/lib/setup_run.sh).
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/tests/wine/setup_run_prologue.sh"
run_scenario_begin
# 16 KiB/s each: the 4 MiB package takes about a minute, longer than the test.
RUN_SLOW_BANDWIDTH=16384 run_start_mirrors --bandwidth 16384 || exit 1
screens=$root/build/screens

run_open_window || exit 1
run_click_install || exit 1
check "the download is running" run_wait_sending || exit 1

package_size=$(stat -c %s "$RUN_PACKAGE")
check "half the package is on disk" run_wait_target_bytes $((package_size / 2)) 90

question=""
# The question box: a window named after the product alone.
find_question() { question=$(wine_find_window "$RUN_PRODUCT"); }
question_gone() { wine_wait_window_gone "$RUN_PRODUCT" 80; }
wine_key "$window" alt+F4
check "Alt+F4 asks the question" find_question || exit 1
wine_screenshot "$screens/run-close-question.png"
# The box's text beside its mark, between the title bar and the buttons'
# band of the 480 x 225 box.
shown=$(wine_ocr "$screens/run-close-question.png" "$question" 55 40 420 125)
check "the question reads text 87" run_text_read "$shown" "$(run_table_text enu 87)" ||
  echo "    OCR: $shown"
# "No" is the box's second button.
xdotool mousemove --window "$question" 420 198 sleep 0.3 click 1
check "\"No\" closes the question" question_gone
check "... and the setup keeps running" kill -0 "$WINE_PID"
check "... without closing" bash -c '! tr -d "\r" <"$0" | grep -q "file list:"' "$RUN_LOG"
wine_key "$window" alt+F4
check "Alt+F4 asks again" find_question || exit 1
# "Yes" is the box's first button.
asked=$(date +%s)
xdotool mousemove --window "$question" 310 198 sleep 0.3 click 1
check "\"Yes\" ends the setup" wine_wait 60
ended_after=$(($(date +%s) - asked))
# Bounded below the 30 s an unstarted token step would have been waited for.
check "it ended within a few seconds (${ended_after} s under emulation)" [ "$ended_after" -lt 30 ]
check "nothing was installed" [ ! -e "$RUN_FOLDER/$RUN_PRODUCT.exe" ]
check "the product was not started" [ ! -e "$RUN_STARTS" ]
cancel_report() { grep -lqE '"install_status" *: *"donwload_cancel"' "$RUN_STATS"/*/json_data 2>/dev/null; }
check "the end report says the download was cancelled (donwload_cancel)" cancel_report
start_report=$(run_report_of start)
check "the start report's app object: version \"1141\"" run_versions_are "$start_report" 1141 1
end_report=$(run_report_of donwload_cancel)
check "the end report's app and install objects: version \"1141\"" \
  run_versions_are "$end_report" 1141 2
check "the log ends with Exit app." run_log_has "Exit app."

# Started again: what the first run wrote is read back and kept.
run_stop_mirrors
run_start_mirrors || exit 1
kept_at_start=$(run_target_bytes)
run_open_window || exit 1
run_click_install || exit 1
check "the second run keeps what the first one wrote" run_wait_log "Download_Resume : " 120
check "the download finishes and the installation begins" run_wait_log "Begin install..." 240
check "the product is installed" run_wait_log "Run Kes!!!" 240
check "the setup ends by itself" wine_wait 180
check "the product's files are in the program folder" \
  cmp -s "$RUN_BUILD/samples/product/$RUN_PRODUCT.exe" "$RUN_FOLDER/$RUN_PRODUCT.exe"
served=$(awk '$1 == "GET" { for (i = 2; i <= NF; i++) if ($i ~ /^bytes=/) n += substr($i, 7) } END { print n + 0 }' "$RUN_DIR"/mirror?.log)
check "the mirrors served less than 60 % of the package the second time ($served of $package_size bytes)" \
  [ "$served" -lt $((package_size * 6 / 10)) ]
echo "resume: $kept_at_start bytes on disk after the close, $served of $package_size bytes served the second time"

echo "timing: ended ${ended_after} s after \"Yes\""
[ "$failures" -eq 0 ] || tr -d '\r' <"$RUN_LOG" | tail -n 30 | sed 's/^/  | /'
[ "$failures" -eq 0 ]
