#!/usr/bin/env bash
# The custom options and the failure page in each of the sixteen languages,
# chosen through the test-language switch, with the descriptor the build
# embeds by default (no mirrors, so the download fails): each run opens the
# custom options, starts the installation, waits for the failure page and
# closes there. Screenshots for a person to look at:
# build/screens/lang-<code>-custom.png and lang-<code>-failed.png. Whether
# each text fits its box is checked by the unit test PageTextsFitTest.
set -uo pipefail
exe=$(readlink -f "$1")
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/tests/wine/window_test_prologue.sh"

wine_prepare || exit 1
xvfb_start || exit 1

docs=$(wine_documents)
log="$docs/Orvane/Orvane Downloader/Log/install.log"
screens="$root/build/screens"
title="Orvane Downloader Installer"
source "$root/tests/wine/setup_page_probe.sh"
mkdir -p "$screens"

# One identifier per table, with the code the log names.
languages=(
  "1033 ENU" "1031 GER" "1036 FRA" "3082 ESP" "1040 ITA" "1043 NLD" "1044 NOR" "1045 POL"
  "1046 BRA" "1049 RUS" "1053 SVE" "1038 HUN" "1029 CSY" "1041 JPN" "2052 CHS" "1028 CHT"
)

language_run() { # language-id code
  local id=$1 code=$2 win before
  rm -rf "$docs/Orvane"
  printf '[root]\r\nsetup_test_language=%s\r\n' "$id" >"$docs/KesDebugConfig.ini"
  wine_start "$exe"
  if ! win=$(wine_window_id "$title" 300); then
    echo "FAILED: $code: the setup window did not appear"; failures=$((failures + 1)); return 1
  fi
  check "$code: the welcome page is painted" screenshot_of_page "$win" welcome 60 \
    "$screens/lang-$code-welcome.png" || return 1
  before=$(height_of "$win")
  wine_click "$win" 540 372
  check "$code: the custom options open" wait_until 30 height_is "$win" $((before + 175))
  check "$code: the options are painted" wait_until 30 agreement_ticked "$win"
  # In the same screenshot as the options: the folder box paints before them.
  check "$code: the folder box is painted with the options" folder_box_painted "$win"
  cp "$shot" "$screens/lang-$code-custom.png"
  wine_click "$win" 311 379
  check "$code: the download without mirrors fails" wait_for_log "Download Failed. Show retry." 120
  check "$code: the failure page is painted" screenshot_of_page "$win" failed 20 \
    "$screens/lang-$code-failed.png"
  xdotool mousemove --window "$win" 610 10 click 1
  if ! wine_wait 200; then
    echo "FAILED: $code: the setup did not end after the close button"; failures=$((failures + 1))
    return 1
  fi
  check "$code: the log names the language" log_has "Language is"
}

for entry in "${languages[@]}"; do
  language_run $entry
done
rm -f "$docs/KesDebugConfig.ini"
echo "screenshots in $screens (lang-*-custom.png, lang-*-failed.png)"
[ "$failures" -eq 0 ]
