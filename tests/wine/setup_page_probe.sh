# The setup window's pages as a screenshot shows them, for the page tests:
# sourced after scripts/wine/env.sh with $log (the install log) set.
# Helpers: log_has, wait_until, wait_for_log, height_of, height_is, pixels,
# shot_pixels, page_shown, shows_page, screenshot_of_page, agreement_ticked,
# agreement_unticked, folder_box_painted.

# grep reads the whole log: with -q it would stop at the first match, tr
# would then die of SIGPIPE and pipefail would turn the hit into a miss.
log_has() { tr -d '\r' <"$log" 2>/dev/null | grep -F -- "$1" >/dev/null; }
# Polls COMMAND... every half second until it succeeds or SECONDS pass.
wait_until() { # seconds command...
  local limit=$1 i; shift
  for i in $(seq 1 $((limit * 2))); do "$@" && return 0; sleep 0.5; done
  return 1
}
wait_for_log() { wait_until "$2" log_has "$1"; }
height_of() { xdotool getwindowgeometry "$1" | awk '/Geometry/ { split($2, g, "x"); print g[2] }'; }
height_is() { [ "$(height_of "$1")" = "$2" ]; }

# The picture on the screen, read at design points of the window: a
# screenshot, then "R,G,B" of each point asked for. A window drawn at another
# DPI has its design points scaled by probe_dpi / 96.
probe_dpi=${probe_dpi:-96}
probe_dir=$(mktemp -d)
trap 'wine_cleanup; rm -rf "$probe_dir"' EXIT
shot="$probe_dir/screen.png"
window_origin() { xdotool getwindowgeometry "$1" | awk '/Position/ { split($2, p, ","); print p[1], p[2] }'; }
pixels() { # window x y [x y ...]
  wine_screenshot "$shot" && shot_pixels "$@"
}
# The same points of the last screenshot, without taking a new one.
shot_pixels() { # window x y [x y ...]
  local origin ox oy format=""
  origin=$(window_origin "$1") || return 1
  read -r ox oy <<<"$origin"
  shift
  while [ $# -ge 2 ]; do
    local px=$((ox + $1 * probe_dpi / 96)) py=$((oy + $2 * probe_dpi / 96)); shift 2
    format+="%[fx:int(255*p{$px,$py}.r+0.5)],%[fx:int(255*p{$px,$py}.g+0.5)],%[fx:int(255*p{$px,$py}.b+0.5)] "
  done
  convert "$shot" -format "$format" info:
}
light() { local r g b; IFS=, read -r r g b <<<"$1"; [ "$r" -ge 200 ] && [ "$g" -ge 200 ] && [ "$b" -ge 200 ]; }
orange() { local r g b; IFS=, read -r r g b <<<"$1"; [ "$r" -ge 200 ] && [ "$g" -le 180 ] && [ "$b" -le 80 ]; }
# Which page the window shows, from three points: (10, 300) is white only on
# the failure page and lavender on the welcome and download pages; (10, 380)
# lies in the band of 0xFDFBF7 on the welcome and failure pages (none on the
# download page); (228, 357) is on the orange Try Again button (at least
# 180 pixels wide, centred; above its text) in every language.
band="247,251,253"
page_shown() { # window
  local p
  p=$(pixels "$1" 10 300 10 380 228 357) || return 1
  set -- $p
  if [ "$1" = 255,255,255 ] && [ "$2" = "$band" ] && orange "$3"; then echo failed
  elif ! light "$1" || ! light "$2" || [ "$1" = 255,255,255 ]; then echo other
  elif [ "$2" = "$band" ]; then echo welcome
  else echo download; fi
}
shows_page() { [ "$(page_shown "$1")" = "$2" ]; }
# Waits until the window shows PAGE and keeps that screenshot as FILE.
# The pages seen on the way are kept in pages_seen.
screenshot_of_page() { # window page seconds file
  local i page
  pages_seen=""
  for i in $(seq 1 $(($3 * 2))); do
    page=$(page_shown "$1")
    pages_seen+="$page "
    if [ "$page" = "$2" ]; then
      mkdir -p "$(dirname "$4")" && cp "$shot" "$4"
      return 0
    fi
    sleep 0.5
  done
  echo "  pages seen: $pages_seen"
  return 1
}
# The agreement box at (49, 417): its purple fill when ticked (black where
# the grown window is not painted yet), light when unticked.
purple() { local r g b; IFS=, read -r r g b <<<"$1"; [ "$r" -le 150 ] && [ "$b" -ge $((r + 30)) ]; }
agreement_ticked() { purple "$(pixels "$1" 49 417)"; }
agreement_unticked() { light "$(pixels "$1" 49 417)"; }

# The folder box's white face near its right end (540, 452), in the last
# screenshot: a box not painted yet shows the black of the grown window.
folder_box_painted() { light "$(shot_pixels "$1" 540 452)"; }
