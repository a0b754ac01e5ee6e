#!/usr/bin/env bash
# All mirrors down: the install button starts a download that fails, the
# window shows page 3 (text 44 with the site name, read back from the
# screenshot by OCR) and no product is installed. The mirrors come back; "Try Again" downloads anew, installs the
# sample product and starts it, and the setup ends by itself.
# The run is in German (the test-language switch): screenshots of pages 0,
# 3, 1 and 2 go to build/screens/run-german-page*.png.
# The exe ctest passes is the product build; the run uses the same sources
# built with the loopback descriptor (scripts/lib/setup_run.sh).
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/tests/wine/setup_run_prologue.sh"
run_scenario_begin
run_language 1031
screens=$root/build/screens
shot() { wine_screenshot "$screens/run-german-$1.png"; }

begin=$(date +%s)
run_open_window || exit 1
# Clicks count once the window has faded in.
check "the window is painted" run_wait_painted "$window" && shot page0-welcome
# The install button, centred at the bottom of the 622 x 405 design; on
# page 3 the same button says "Try Again".
wine_click "$window" 311 374
check "the install button starts the run" run_wait_log "OnBtnInstall(OnInstall)" 30 || exit 1
clicked=$(date +%s)
check "with every mirror down the download fails to page 3" \
  run_wait_log "Download Failed. Show retry." 240 || exit 1
failed_after=$(($(date +%s) - clicked))
check "page 3 is painted" run_wait_page3 "$window" && shot page3-failed
# The failure text lies between the picture and the bottom band. German
# text 44 is plain ASCII, so English OCR data reads it; text 45 (the
# out-of-date message) shares half its words, and must not pass for it.
shown=$(wine_ocr "$screens/run-german-page3-failed.png" "$window" 0 286 622 50)
check "page 3 reads text 44 with the site name" \
  run_text_read "$shown" "$(run_table_text ger 44)" "$(run_site_name)" || echo "    OCR: $shown"
not_read() { ! run_text_read "$@" >/dev/null; }
check "... and not text 45" not_read "$shown" "$(run_table_text ger 45)"
check "nothing was installed" [ ! -e "$RUN_FOLDER/$RUN_PRODUCT.exe" ]

run_start_mirrors || exit 1
retried=$(date +%s)
wine_click "$window" 311 374
retry_started() { [ "$(tr -d '\r' <"$RUN_LOG" | grep -c 'OnBtnInstall(OnInstall)')" -ge 2 ]; }
wait_retry() { local i; for i in $(seq 1 120); do retry_started && return 0; sleep 0.25; done; return 1; }
check "\"Try Again\" starts the download anew" wait_retry
# The download page once a mirror has answered.
wait_sending() {
  local i
  for i in $(seq 1 120); do grep -qsE "^(HEAD|GET) /download/" "$RUN_DIR"/mirror?.log && return 0; sleep 0.25; done
  return 1
}
wait_sending && shot page1-download
check "the download finishes and the installation begins" run_wait_log "Begin install..." 240
check "the product is started" run_wait_log "Run Kes!!!" 240 && shot page2-finished
check "the setup ends by itself" wine_wait 180
installed_after=$(($(date +%s) - retried))
check "the product's files are in the program folder" \
  cmp -s "$RUN_BUILD/samples/product/$RUN_PRODUCT.exe" "$RUN_FOLDER/$RUN_PRODUCT.exe"
check "the product recorded its start" run_wait_file "$RUN_STARTS" 30
success_report() { grep -lqE '"install_status" *: *"success"' "$RUN_STATS"/*/json_data 2>/dev/null; }
check "an end report with install_status success" success_report

echo "timing: failure page ${failed_after} s after the click, installed and ended ${installed_after} s after \"Try Again\", whole run $(($(date +%s) - begin)) s"
[ "$failures" -eq 0 ] || tr -d '\r' <"$RUN_LOG" | tail -n 30 | sed 's/^/  | /'
[ "$failures" -eq 0 ]
