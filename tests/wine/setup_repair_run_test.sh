#!/usr/bin/env bash
# One mirror corrupting and one stalling: mirror 1 flips bytes in every
# range it sends in its first two answers, mirror 2 stops sending after
# 64 KiB in its first two answers. The install button's run still installs
# the sample product byte for byte; the end report names the repair
# (repair_link, one of the loopback mirrors) and says success.
# The run is in Japanese (the test-language switch) and starts before the
# mirrors, so its first attempt fails to page 3 and "Try Again" makes the
# run: screenshots of pages 0, 3, 1 and 2 go to
# build/screens/run-japanese-page*.png.
# The exe ctest passes is the product build; the run uses the same sources
# built with the loopback descriptor (scripts/lib/setup_run.sh).
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/tests/wine/setup_run_prologue.sh"
run_scenario_begin
# The engine opens ten ranges of a tenth of the package each; 64 bytes are
# flipped inside every tenth, so whichever ranges mirror 1 gets are bad.
size=$(stat -c %s "$RUN_PACKAGE")
corrupt=()
for k in 0 1 2 3 4 5 6 7 8 9; do corrupt+=(--corrupt "$((k * size / 10 + 1000)):64"); done
RUN_MIRROR_FAULTS[1]="${corrupt[*]} --faulty-gets 2"
RUN_MIRROR_FAULTS[2]="--stall-after 65536 --faulty-gets 2"
run_language 1041
shot() { wine_screenshot "$root/build/screens/run-japanese-$1.png"; }

run_open_window || exit 1
# Clicks count once the window has faded in.
check "the window is painted" run_wait_painted "$window" && shot page0-welcome
wine_click "$window" 311 374
check "the first attempt, before the mirrors, fails to page 3" \
  run_wait_log "Download Failed. Show retry." 240 || exit 1
check "page 3 is painted" run_wait_page3 "$window" && shot page3-failed
run_start_mirrors || exit 1
# "Try Again" in the install button's place.
wine_click "$window" 311 374
retry_started() { [ "$(tr -d '\r' <"$RUN_LOG" | grep -c 'OnBtnInstall(OnInstall)')" -ge 2 ]; }
wait_retry() { local i; for i in $(seq 1 120); do retry_started && return 0; sleep 0.25; done; return 1; }
check "\"Try Again\" starts the run" wait_retry || exit 1
clicked=$(date +%s)
# The download page once a mirror has sent a whole range.
wait_range() {
  local i
  for i in $(seq 1 240); do grep -qs " status=206 " "$RUN_DIR"/mirror?.log && return 0; sleep 0.25; done
  return 1
}
wait_range && shot page1-download
check "the download finishes and the installation begins" run_wait_log "Begin install..." 240
check "the product is started" run_wait_log "Run Kes!!!" 240 && shot page2-finished
check "the setup ends by itself" wine_wait 180
took=$(($(date +%s) - clicked))

corrupted() { grep -qs "^GET /download/.* status=206 " "$RUN_DIR/mirror1.log"; }
stalled() { grep -qs " end=stalled " "$RUN_DIR/mirror2.log" || grep -qs " end=gone " "$RUN_DIR/mirror2.log"; }
check "mirror 1 sent corrupted ranges" corrupted
check "mirror 2 stalled a range" stalled
same_data() {
  [ "$(stat -c %s "$RUN_FOLDER/data/sample-data.bin" 2>/dev/null)" = $((RUN_DATA_MIB * 1048576)) ] &&
    cmp -s "$RUN_BUILD/samples/product/$RUN_PRODUCT.exe" "$RUN_FOLDER/$RUN_PRODUCT.exe"
}
check "the product is installed" same_data
end_report=""
for report in $(run_reports); do
  grep -qE '"install_status" *: *"success"' "$report/json_data" 2>/dev/null && end_report=$report
done
check "an end report with install_status success" [ -n "$end_report" ]
repair=$(grep -oE '"repair_link" *: *"[^"]*"' "$end_report/json_data" 2>/dev/null)
check "the end report names the repair ($repair)" \
  grep -qE "\"repair_link\" *: *\"http://${RUN_NET//./\\.}\.[1-5]:$RUN_PORT/download/" <<<"$repair"
check "the log shows the repair" run_log_has "Download_RepairData : GetBestURL Info"

echo "timing: installed and ended ${took} s after \"Try Again\""
[ "$failures" -eq 0 ] || tr -d '\r' <"$RUN_LOG" | grep -i "repair\|error\|Finish" | tail -n 30 | sed 's/^/  | /'
[ "$failures" -eq 0 ]
