#!/usr/bin/env bash
# The skinned windows under Wine: the one- and two-button message boxes in
# English, German, Russian, Japanese, Simplified Chinese and Polish, and the
# info view, opened by the test program orvane_skin_ui_probe.exe (built beside
# the setup) and driven with xdotool: each button, the close mark and Escape,
# with the answers checked; some boxes are answered by keys (Space, Enter, Tab
# then Enter), and the German question box is walked as a screen reader
# walks it. Screenshots go to build/screens; a blank or uniform one fails the
# test.
set -uo pipefail
setup_exe=$(readlink -f "$1")
probe="$(dirname "$setup_exe")/orvane_skin_ui_probe.exe"
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/scripts/wine/env.sh"
wine_require_i386
trap wine_cleanup EXIT

source "$root/tests/wine/checks.sh"
[ -f "$probe" ] || { echo "FAILED: $probe is missing"; exit 1; }
[ -f "$(dirname "$setup_exe")/orvane_accessibility_walk.exe" ] || { echo "FAILED: the walker is missing"; exit 1; }

wine_prepare || exit 1
xvfb_start || exit 1

screens="$root/build/screens"
mkdir -p "$screens"
results=$(mktemp -d)/results.txt
: >"$results"
winpath() { local p=$1; echo "Z:${p//\//\\}"; }

# A visible top-level window whose name is exactly $1, within $2 seconds.
visible_window() {
  local i id
  for i in $(seq 1 $(($2 * 5))); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.2
  done
  return 1
}
# Waits until the results file has $1 lines.
wait_results() {
  local i
  for i in $(seq 1 $(($2 * 5))); do
    [ "$(wc -l <"$results")" -ge "$1" ] && return 0
    sleep 0.2
  done
  return 1
}
# A screenshot of one window; it must show more than a few colours.
shoot() { # window file
  import -window "$1" "$2" 2>/dev/null || wine_screenshot "$2"
  local colours
  colours=$(convert "$2" -format '%k' info: 2>/dev/null || echo 0)
  check "$(basename "$2") is neither blank nor uniform ($colours colours)" [ "${colours:-0}" -ge 16 ]
}

langs=(1033 1031 1049 1041 2052 1045)
tags=(en de ru ja zh-CN pl)
# What is done to each box, and what the entry function must answer. By
# keys: Space presses the focused button (the first at first), Enter too;
# Tab from the one button goes round to the close mark, which Enter presses.
show_actions=(button close escape space tabenter escape)
ask_actions=(first second close escape enter second)
declare -A show_answer=([button]=1629 [close]=1612 [escape]=1628 [space]=1629 [tabenter]=1612)
declare -A ask_answer=([first]=1629 [second]=1630 [close]=1630 [escape]=1630 [enter]=1629)
declare -A point=([button]="240 198" [first]="310 198" [second]="420 198" [close]="469 10")

steps=()
for l in "${langs[@]}"; do steps+=("show:$l" "ask:$l"); done
steps+=(info)

started=$(date +%s.%N)
WINE_OUTPUT="$results.wine.log" wine_start "$probe" "$(winpath "$results")" "${steps[@]}"

# The colour of one pixel of a window, as "r,g,b".
pixel() { # window x y
  import -window "$1" -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null |
    sed -n 's/.*srgb(\([0-9]*,[0-9]*,[0-9]*\)).*/\1/p' | head -1
}
# Hover and press looks follow the mouse: the face of the one-button box's
# button lightens under the pointer and darkens while pressed; the release
# there is the click.
# Each look is waited for (5 s at most), then read for the checks.
face_is() { [ "$(pixel "$1" 200 190)" = "$2" ]; }
press_with_looks() { # window
  xdotool mousemove --window "$1" 200 190
  local hover pressed
  within 5 face_is "$1" 102,99,207
  hover=$(pixel "$1" 200 190)
  xdotool mousedown 1
  within 5 face_is "$1" 53,50,154
  pressed=$(pixel "$1" 200 190)
  check "the button's face lightens under the pointer (102,99,207; got $hover)" [ "$hover" = 102,99,207 ]
  check "the button's face darkens while pressed (53,50,154; got $pressed)" [ "$pressed" = 53,50,154 ]
  xdotool mouseup 1
}

position() { xdotool getwindowgeometry "$1" | sed -n 's/.*Position: \([0-9-]*,[0-9-]*\).*/\1/p'; }
# The box opens centred on the 1280 x 800 screen; a press on a control that
# leaves it and is released elsewhere neither clicks nor moves the window; a
# press on empty space drags the window.
drag_checks() { # window
  local before after
  before=$(position "$1")
  check "the box opens centred (400,287; got $before)" [ "$before" = 400,287 ]
  xdotool mousemove --window "$1" 310 198 mousedown 1 sleep 0.3 mousemove_relative 0 -120 \
    sleep 0.3 mouseup 1
  sleep 0.5
  after=$(position "$1")
  check "a press on a button released off it does not move the box (got $after)" [ "$after" = "$before" ]
  check "... and answers nothing" [ "$(wc -l <"$results")" -eq "$n" ]
  xdotool mousemove --window "$1" 100 120 mousedown 1 sleep 0.3 mousemove_relative 30 20 \
    sleep 0.3 mousemove_relative 30 20 sleep 0.3 mouseup 1
  sleep 0.5
  after=$(position "$1")
  check "a press on empty space drags the box (460,327; got $after)" [ "$after" = 460,327 ]
}

act() { # window action
  if [ "$2" = escape ]; then
    wine_key "$1" Escape
  elif [ "$2" = space ] || [ "$2" = enter ]; then
    wine_key "$1" "$([ "$2" = space ] && echo space || echo Return)"
  elif [ "$2" = tabenter ]; then
    wine_key "$1" Tab
    sleep 0.3
    wine_key "$1" Return
  else
    # shellcheck disable=SC2086
    set -- "$1" ${point[$2]}
    xdotool mousemove --window "$1" "$2" "$3" sleep 0.3 click 1
  fi
}

# The German two-button box as a screen reader finds it (another process,
# orvane_accessibility_walk.exe): the client named with the box's title,
# the question as static text, the close mark and both buttons as push
# buttons, the first focused; Tab moves the focus to the second.
walker="$(dirname "$setup_exe")/orvane_accessibility_walk.exe"
tree=$(dirname "$results")/tree.txt
walk_box() { rm -f "$tree"; wine "$walker" "Orvane Downloader" "$(winepath -w "$tree" 2>/dev/null)" >/dev/null 2>&1; [ -s "$tree" ]; }
row() { tr -d '\r' <"$tree" | awk -F'\t' -v n="$1" '$4 == n { print $2, $3 }' | head -1; }
focused() { local role state; read -r role state <<<"$(row "$1")"; [ "$role" = 43 ] && [ $((state & 4)) -ne 0 ]; }
unfocused() { local role state; read -r role state <<<"$(row "$1")"; [ "$role" = 43 ] && [ $((state & 4)) -eq 0 ]; }
accessible_box() { # window
  check "the box answers the walker" walk_box || return
  check "... its client named with the title" bash -c '[ "$(tr -d "\r" <"$0" | awk -F"\t" "\$1 == 0 { print \$2, \$4 }")" = "10 Orvane Downloader" ]' "$tree"
  check "... the question as static text" bash -c 'tr -d "\r" <"$0" | awk -F"\t" "\$2 == 41 && length(\$4) > 20" | grep -q .' "$tree"
  check "... the close mark a push button" unfocused Close
  check "... \"Ja\" a push button, focused" focused Ja
  check "... \"Nein\" a push button, not focused" unfocused Nein
  wine_key "$1" Tab
  sleep 0.5
  walk_box
  check "Tab: \"Nein\" focused" focused Nein
  check "... \"Ja\" no more" unfocused Ja
  cp "$tree" "$screens/skin-message-de-ask-accessible.txt"
}

n=0
first_window=""
for i in "${!langs[@]}"; do
  l=${langs[$i]}
  for kind in show ask; do
    if [ "$kind" = show ]; then action=${show_actions[$i]}; expect=${show_answer[$action]}
    else action=${ask_actions[$i]}; expect=${ask_answer[$action]}; fi
    if ! window=$(visible_window "Orvane Downloader" 240); then
      echo "FAILED: no $kind box for language $l"; failures=$((failures + 1)); break 2
    fi
    [ -n "$first_window" ] || first_window=$(date +%s.%N)
    sleep 1
    shoot "$window" "$screens/skin-message-${tags[$i]}-$kind.png"
    if [ "$i" = 0 ] && [ "$kind" = show ]; then
      press_with_looks "$window"
    elif [ "$i" = 0 ]; then
      drag_checks "$window"
      act "$window" "$action"
    elif [ "$i" = 1 ] && [ "$kind" = ask ]; then
      accessible_box "$window"
      act "$window" "$action"
    else
      act "$window" "$action"
    fi
    n=$((n + 1))
    if ! wait_results "$n" 60; then
      echo "FAILED: the $kind box ($l) did not end after $action"; failures=$((failures + 1)); break 2
    fi
    line=$(sed -n "${n}p" "$results" | tr -d '\r')
    check "$kind box, language $l, $action answers $expect" [ "$line" = "$kind $l $expect" ]
  done
done

boxes=$((2 * ${#langs[@]}))
if [ "$n" -eq "$boxes" ]; then
  if view=$(visible_window "Info View" 240) && wait_results $((boxes + 1)) 60; then
    ready=$(sed -n $((boxes + 1))p "$results" | tr -d '\r')
    sleep 1
    shoot "$view" "$screens/info-view-table.png"
    # The "Log" page button: the probe reports its centre in window coordinates.
    read -r _ _ lx ly <<<"$ready"
    xdotool mousemove --window "$view" "$lx" "$ly" sleep 0.3 click 1
    sleep 1.5
    shoot "$view" "$screens/info-view-log.png"
    differing=$( (compare -metric AE "$screens/info-view-table.png" "$screens/info-view-log.png" \
      null: 2>&1 || true) | awk '{ printf "%d", $1 }')
    check "the Log button turns to the log page (${differing:-0} pixels changed)" \
      [ "${differing:-0}" -gt 1000 ]
    wine_key "$view" Escape
    if wait_results $((boxes + 2)) 60; then
      summary=$(sed -n $((boxes + 2))p "$results" | tr -d '\r')
      check "info view: a second update within 1 s leaves the table (rows 3 3 5)" \
        bash -c '[[ "$0" == "info rows 3 3 5 "* ]]' "$summary"
      check "info view: every logged line reached the log page (22)" \
        bash -c '[[ "$0" == *" lines 22" ]]' "$summary"
    else
      echo "FAILED: the info view did not close on Escape"; failures=$((failures + 1))
    fi
  else
    echo "FAILED: the info view did not appear"; failures=$((failures + 1))
  fi
fi

wine_wait 60 || { echo "FAILED: the probe did not end"; failures=$((failures + 1)); }
ended=$(date +%s.%N)
awk -v s="$started" -v f="${first_window:-$started}" -v e="$ended" \
  -v w=$((boxes + 1)) 'BEGIN { printf "figures: first window after %.1f s, %d windows driven in %.1f s\n", f - s, w, e - s }'
echo "screenshots in $screens"
[ "$failures" -eq 0 ]
