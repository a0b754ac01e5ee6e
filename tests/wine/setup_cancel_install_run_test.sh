#!/usr/bin/env bash
# Cancelling during the installation: the sample package carries 3000 small
# files, so the unpacking takes a while. The install button starts the run;
# Alt+F4 during the download opens question 87 and leaves it open while the
# download ends and the installation begins; as soon as the log shows the
# unpacking running, "Yes". The unpacking stops at the next file and the
# process ends within a few seconds: the product's main executable was not
# run with "/install", the product was not started, no thank-you page was
# opened, no uninstall entry written, the files written are removed again
# (a new installation) while a file another process put in the program
# folder meanwhile stays, and the end report says the installation was
# cancelled (install_status "install_cancel").
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
RUN_DATA_FILES=3000
source "$root/tests/wine/setup_run_prologue.sh"
run_scenario_begin
run_start_mirrors || exit 1

run_open_window || exit 1
run_click_install || exit 1

question=""
find_question() { question=$(wine_find_window "$RUN_PRODUCT"); }
wine_key "$window" alt+F4
check "Alt+F4 asks the question" find_question || exit 1
check "the unpacking runs behind the question" run_wait_log "begin run Unzip!" 240 || exit 1
# Another process puts a file in the program folder meanwhile: the cancel
# takes away only what the setup made.
printf 'another process\n' >"$RUN_FOLDER/theirs.txt"
asked=$(date +%s)
xdotool mousemove --window "$question" 310 198 sleep 0.1 click 1
check "\"Yes\" ends the setup" wine_wait 60
ended_after=$(($(date +%s) - asked))
check "it ended within a few seconds (${ended_after} s under emulation)" [ "$ended_after" -lt 15 ]

check "the unpacking stopped at a file" run_log_has "Install File Result 80004004"
check "the installation was cancelled as new" run_log_has "Install cancelled : the new files are removed."
check "\"/install\" was not run" bash -c '! tr -d "\r" <"$0" | grep -q "Run MainExe.exe /install"' "$RUN_LOG"
check "the product was not started" [ ! -e "$RUN_STARTS" ]
check "no thank-you page was opened" [ ! -s "$RUN_BROWSED" ]
left=$(find "$RUN_FOLDER" -mindepth 1 ! -path "$RUN_FOLDER/theirs.txt" 2>/dev/null | wc -l)
check "the files written are removed (${left} left)" [ "$left" -eq 0 ]
check "the file another process added meanwhile stays" grep -qx "another process" "$RUN_FOLDER/theirs.txt"
no_entry() { ! wine_reg_query "$RUN_UNINSTALL_KEY" | grep -q InstallLocation; }
check "no uninstall entry" no_entry
cancel_report() { grep -lqE '"install_status" *: *"install_cancel"' "$RUN_STATS"/*/json_data 2>/dev/null; }
check "the end report says the installation was cancelled (install_cancel)" cancel_report
check "the log ends with Exit app." run_log_has "Exit app."

echo "timing: ended ${ended_after} s after \"Yes\""
[ "$failures" -eq 0 ] || tr -d '\r' <"$RUN_LOG" | tail -n 30 | sed 's/^/  | /'
[ "$failures" -eq 0 ]
