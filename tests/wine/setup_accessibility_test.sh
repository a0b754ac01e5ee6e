#!/usr/bin/env bash
# The setup window as a screen reader finds it: orvane_accessibility_walk.exe
# (another process, as a screen reader is) asks for the window's accessible
# object with AccessibleObjectFromWindow and lists the client and every
# child: role, state, name, value. The welcome page: the client named with
# the window's title; minimize and close (push buttons named as the system's
# window menu names them), the version and countdown texts (static text),
# the install button (push button, focused), the custom switch (check box).
# The names follow the page's language (German checked first).
# Tab moves the focus to the switch (announced, as a listener hears it; the
# walk shows it focused);
# Space opens the options: the agreement (check box, ticked), its link
# (link), the folder button (push button named with text 17, the folder dialog's line), the three
# boxes; Space on the agreement unticks it and the install button is
# unavailable. Then, by keys, the run: on the working page the progress
# circle is a progress bar with the percentage as its value, its changes
# announced, and page 2
# offers the start button.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/tests/wine/setup_run_prologue.sh"
run_scenario_begin
run_quiet cmake --build "$RUN_BUILD" --target orvane_accessibility_walk ||
  { echo "FAILED: the walker could not be built"; exit 1; }
walker=$RUN_BUILD/orvane_accessibility_walk.exe
run_start_mirrors || exit 1
title="Orvane Downloader Installer"
tree=$RUN_DIR/tree.txt

# Roles and states as IAccessible numbers them.
ROLE_CLIENT=10 ROLE_STATIC=41 ROLE_BUTTON=43 ROLE_CHECK=44 ROLE_LINK=30 ROLE_PROGRESS=48
STATE_UNAVAILABLE=1 STATE_FOCUSED=4 STATE_CHECKED=16

walk() { rm -f "$tree"; wine "$walker" "$title" "$(winepath -w "$tree" 2>/dev/null)" >/dev/null 2>&1; [ -s "$tree" ]; }
# The walked line of the item named NAME (the whole name), or of the client.
row_named() { tr -d '\r' <"$tree" | awk -F'\t' -v n="$1" '$4 == n' | head -1; }
row_starting() { tr -d '\r' <"$tree" | awk -F'\t' -v n="$1" 'index($4, n) == 1' | head -1; }
# An item: NAME ROLE [STATE-BIT set|clear]...
item() { # name role [bit set|clear]...
  local row role state
  row=$(row_named "$1")
  [ -n "$row" ] || { echo "    no item named \"$1\" in:"; sed 's/^/    | /' "$tree"; return 1; }
  role=$(cut -f2 <<<"$row"); state=$(cut -f3 <<<"$row")
  [ "$role" = "$2" ] || { echo "    \"$1\": role $role"; return 1; }
  shift 2
  while [ $# -ge 2 ]; do
    if [ "$2" = set ]; then [ $((state & $1)) -ne 0 ]; else [ $((state & $1)) -eq 0 ]; fi ||
      { echo "    state $state, bit $1 should be $2"; return 1; }
    shift 2
  done
}
# Keys go to the focused window; what they change is waited for in the
# walker's answers (`within 10 walked CHECK...`), not for a fixed time, so
# the keys come well inside the welcome page's 30 s countdown even on a busy
# machine.
keys() { xdotool key --delay 150 "$@"; }
walked() { walk && "$@"; }
# Announcements (NotifyWinEvent) as a screen reader hears them: the walker
# listens for SECONDS in the background, its lines in FILE; `listening`
# waits until it has hooked the window.
listen_start() { # file seconds
  rm -f "$1"
  wine "$walker" --listen "$title" "$(winepath -w "$1" 2>/dev/null)" "$2" >/dev/null 2>&1 &
}
listening() { # file
  local i
  for i in $(seq 1 60); do grep -q listening "$1" 2>/dev/null && return 0; sleep 0.5; done
  return 1
}
listen() { listen_start "$@" && listening "$1"; }
heard() { # file line-pattern seconds
  local i
  for i in $(seq 1 $(($3 * 2))); do tr -d '\r' <"$1" 2>/dev/null | grep -qE "$2" && return 0; sleep 0.5; done
  echo "    heard:"; sed 's/^/    | /' "$1"
  return 1
}

# In the page's language: German (the test language 1031), then Escape.
run_language 1031
run_open_window || exit 1
check "the German window is painted" run_wait_painted "$window"
walk
check "German: the install button named \"$(run_table_text ger 0)\"" item "$(run_table_text ger 0)" $ROLE_BUTTON
check "German: the custom switch named \"$(run_table_text ger 1)\"" item "$(run_table_text ger 1)" $ROLE_CHECK
wine_key "$window" Escape
check "German: Escape ends the setup" wine_wait 120
rm -f "$(wine_documents)/KesDebugConfig.ini"

run_open_window || exit 1
check "the window is painted" run_wait_painted "$window"
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window"
sleep 1
# The listener starts while the welcome page is walked: both are Wine
# processes that take their time to start.
events=$RUN_DIR/events.txt
listen_start "$events" 60
check "the walker gets the window's accessible object" walk || { cat "$RUN_DIR/wine.out" | tail -5; exit 1; }
client_named() { [ "$(tr -d '\r' <"$tree" | awk -F'\t' '$1 == 0 { print $2 "|" $4 }')" = "$ROLE_CLIENT|$title" ]; }
check "the client: named \"$title\"" client_named
check "minimize: a push button" item "Minimize" $ROLE_BUTTON
check "close: a push button" item "Close" $ROLE_BUTTON
check "the install button: a push button, focused" item "Click to Install" $ROLE_BUTTON $STATE_FOCUSED set $STATE_UNAVAILABLE clear
check "the custom switch: a check box, not focused" item "Custom" $ROLE_CHECK $STATE_FOCUSED clear $STATE_CHECKED clear
countdown() { local row; row=$(row_starting "Installation will start automatically"); [ "$(cut -f2 <<<"$row")" = $ROLE_STATIC ]; }
check "the countdown: static text" countdown
version() { local row; row=$(row_starting "1.1.4.1"); [ "$(cut -f2 <<<"$row")" = $ROLE_STATIC ]; }
check "the version: static text" version
check "the options' controls are not offered while hidden" bash -c '[ -z "$(awk -F"\t" "\$4 == \"Accept\"" "$0")" ]' "$tree"

check "a listener hooks the window's announcements" listening "$events"
keys Tab
check "Tab: the focus on the custom switch is announced" heard "$events" $'^focus\tCustom$' 10
check "Tab: the custom switch is focused" within 10 walked item "Custom" $ROLE_CHECK $STATE_FOCUSED set
check "... and the install button no more" item "Click to Install" $ROLE_BUTTON $STATE_FOCUSED clear
keys space
check "Space: the custom switch is ticked (the options open)" \
  within 10 walked item "Custom" $ROLE_CHECK $STATE_CHECKED set
check "the agreement: a check box, ticked" item "Accept" $ROLE_CHECK $STATE_CHECKED set
check "its link: a link" item "User License Agreement" $ROLE_LINK
check "the folder button: a push button named with text 17 (the folder dialog's)" item "$(run_table_text enu 17)" $ROLE_BUTTON
check "the desktop box: a check box" item "Create a desktop shortcut" $ROLE_CHECK
check "the start-after box: a check box, ticked" item "Start Orvane Downloader when installation finishes" $ROLE_CHECK $STATE_CHECKED set
check "the join box: a check box" item "Join" $ROLE_CHECK
check "its link: a link" item "User Experience Improvement Program" $ROLE_LINK
keys Tab space
check "Space on the agreement: unticked" \
  within 10 walked item "Accept" $ROLE_CHECK $STATE_CHECKED clear $STATE_FOCUSED set
check "... and the install button unavailable" item "Click to Install" $ROLE_BUTTON $STATE_UNAVAILABLE set
keys space
# Untick start-after (agreement, link, folder box, folder button, desktop,
# start-after), so page 2 stays.
keys Tab Tab Tab Tab Tab space
check "start-after unticked by keys" within 10 walked item "Start Orvane Downloader when installation finishes" $ROLE_CHECK $STATE_CHECKED clear $STATE_FOCUSED set
# Round to the install button: join, its link, minimize, close, install.
keys Tab Tab Tab Tab Tab
values=$RUN_DIR/values.txt
check "a listener hooks the window's announcements again" listen "$values" 90
keys Return
check "Enter starts the run" run_wait_log "OnBtnInstall(OnInstall)" 30 || exit 1
progress_seen=""
for i in $(seq 1 60); do
  walk && progress_seen=$(tr -d '\r' <"$tree" | awk -F'\t' -v r=$ROLE_PROGRESS '$2 == r && $5 ~ /^[0-9]+%$/' | head -1)
  [ -n "$progress_seen" ] && break
  run_log_has "Finish(AfterInstall)" && break
  sleep 0.5
done
check "the working page: a progress bar with the percentage (${progress_seen//$'\t'/ | })" [ -n "$progress_seen" ]
check "the progress changes are announced with the percentage" \
  heard "$values" $'^value\t(Downloading setup file|Installing)[^\t]*\t[0-9]+%$' 60
check "the installation ends on page 2" run_wait_log "Finish(AfterInstall)" 240 || exit 1
check "page 2: the start button" within 10 walked item "Start Orvane Downloader" $ROLE_BUTTON $STATE_UNAVAILABLE clear
check "... and no progress bar" bash -c '! cut -f2 "$0" | grep -qx 48' "$tree"
cp "$tree" "$root/build/screens/accessibility-page2.txt"
xdotool key Return
check "Enter on page 2 starts the product and the setup ends" wine_wait 120

[ "$failures" -eq 0 ] || tr -d '\r' <"$RUN_LOG" | tail -n 20 | sed 's/^/  | /'
[ "$failures" -eq 0 ]
