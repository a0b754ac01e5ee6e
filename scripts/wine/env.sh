# Wine harness shared by tests and the demo. Source it, then call:
#   wine_require_i386       exit 77 (ctest: skipped) where 32-bit Windows
#                           programs cannot run at all
#   wine_prepare            make (once) and start the project's 64-bit prefix,
#                           with the font replacements (wine_fonts) and user
#                           folders of its own, at 96 dpi (wine_reset_dpi)
#   wine_set_dpi DPI        the prefix's screen DPI (LogPixels), for the next
#                           programs started
#   xvfb_start              a virtual display on a free number, unless DISPLAY works
#   wine_start EXE [ARGS]   start a program in the background (pid in WINE_PID)
#   wine_wait SECONDS       wait for it to end; 124 on time-out (it is then killed)
#   wine_run SECONDS EXE    start, wait and return its exit code
#   wine_window_id TITLE S  wait up to S seconds for a window whose name matches TITLE
#   wine_key WINDOW KEY     send a key to a window (xdotool)
#   wine_click WINDOW X Y   click at window coordinates
#   wine_screenshot FILE    save the screen as PNG
#   wine_pixel WINDOW X Y   the colour "R G B" of one pixel of a window on the screen
#   wine_wait_painted WIN   wait until the window shows its light page
#   wine_ocr SHOT WIN X Y W H  the text a screenshot shows in a rectangle of a
#                           window, read by OCR (English), on one line
#   wine_reg_query ARGS     "wine reg query" inside the prefix
#   wine_documents          the Documents folder of the prefix's user (Unix path)
#   wine_program_files_x86  "C:\Program Files (x86)" of the prefix (Unix path)
#   wine_cleanup            end the prefix's processes and our display
# The prefix is 64-bit, as most machines that run the 32-bit setup are: the
# program then sees "C:\Program Files (x86)" and the registry's 32-bit view.

ORVANE_ROOT=${ORVANE_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
export WINEPREFIX=${ORVANE_WINEPREFIX:-$ORVANE_ROOT/build/wine-prefix}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installers: the prefix needs neither and there is no network.
# No menu builder: shortcuts the tests make stay inside the prefix.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
ORVANE_WINE_XVFB_PID=""
WINE_PID=""

wine_log() { printf '[wine] %s\n' "$*" >&2; }

# Wine's 32-bit loader starts where the kernel runs i386 code or where an
# emulator for it is registered (scripts/bootstrap sees to that). Without
# either nothing of the 32-bit product can run: the test says so and reports
# itself skipped, not passed.
wine_require_i386() {
  if ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
    echo "skipped: Wine's 32-bit loader does not start on this machine (no i386 support or emulator; run scripts/bootstrap)"
    exit 77
  fi
  if ! command -v Xvfb >/dev/null && ! { [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; }; then
    echo "skipped: no X display and no Xvfb on this machine (run scripts/bootstrap)"
    exit 77
  fi
}

wine_prepare() {
  if [ ! -f "$WINEPREFIX/.orvane-ready" ]; then
    wine_log "creating the Wine prefix $WINEPREFIX (once)"
    rm -rf "$WINEPREFIX"
    mkdir -p "$(dirname "$WINEPREFIX")"
    timeout 1500 wine wineboot -i >"$WINEPREFIX.boot.log" 2>&1 || {
      tail -20 "$WINEPREFIX.boot.log" >&2; wine_log "wineboot failed"; return 1; }
    timeout 300 wineserver -w || true
    touch "$WINEPREFIX/.orvane-ready"
  fi
  wine_own_user_folders
  wine_reset_dpi || return 1
  # Without the replacements texts fall back to Wine's own faces; the
  # programs still run.
  wine_fonts || true
}

# Wine reads the DPI when its server starts. The server writes the registry
# when it ends by itself (-w waits for that): one ended with -k keeps the
# old value.
wine_set_dpi() { # dpi
  wineserver -k 2>/dev/null
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 &&
    wine reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  local rc=$?
  wineserver -w 2>/dev/null
  return $rc
}

# A scenario that changes the DPI sets it back when it ends; one killed
# from outside cannot, and every later scenario would draw at its scale.
# The registry files say what the next server starts with: any LogPixels
# other than 96 (0x60) there is set back.
wine_reset_dpi() {
  if grep -h '^"LogPixels"=dword:' "$WINEPREFIX/user.reg" "$WINEPREFIX/system.reg" 2>/dev/null |
    grep -qv '=dword:00000060'; then
    wine_log "the prefix was left at another DPI: back to 96"
    wine_set_dpi 96
  fi
}

# The setup asks for the faces "ArialMT" (Latin texts) and "微软雅黑" (the
# message boxes and the CJK-capable texts). Wine maps a face it lacks through
# HKCU\Software\Wine\Fonts\Replacements: to Debian's Liberation Sans
# (Latin, Greek, Cyrillic) and WenQuanYi Micro Hei (CJK, kana, and Latin and
# Cyrillic as well), so every language renders as glyphs. Done once per prefix.
wine_fonts() {
  local marker="$WINEPREFIX/.orvane-fonts-1"
  [ -f "$marker" ] && return 0
  local reg="$WINEPREFIX/orvane-fonts.reg"
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
    printf '"ArialMT"="Liberation Sans"\r\n'
    printf '"Arial"="Liberation Sans"\r\n'
    printf '"\xe5\xbe\xae\xe8\xbd\xaf\xe9\x9b\x85\xe9\xbb\x91"="WenQuanYi Micro Hei"\r\n'
    printf '"Microsoft YaHei"="WenQuanYi Micro Hei"\r\n'
  } | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$reg"
  wine_log "mapping the setup's font faces to Debian fonts"
  if timeout 600 wine regedit /S "Z:${reg//\//\\}" >/dev/null 2>&1; then
    timeout 120 wineserver -w || true
    touch "$marker"
  else
    wine_log "regedit could not import the font replacements"
    return 1
  fi
}

# Wine links the user's Desktop, Documents, Downloads and media folders to
# $HOME. Tests write and delete there (the install log, shortcuts), and every
# prefix on the machine would share them: each prefix gets folders of its own.
wine_own_user_folders() {
  local dir name
  dir=$(wine_user_dir)
  for name in Desktop Documents Downloads Music Pictures Videos Templates; do
    if [ -L "$dir/$name" ]; then
      rm -f "$dir/$name"
      mkdir -p "$dir/$name"
    fi
  done
}

xvfb_start() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then return 0; fi
  local n
  for n in $(seq 90 199); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    # ORVANE_XVFB_SCREEN: a larger screen for windows drawn at a high DPI.
    Xvfb ":$n" -screen 0 "${ORVANE_XVFB_SCREEN:-1280x800x24}" -nolisten tcp >/dev/null 2>&1 &
    ORVANE_WINE_XVFB_PID=$!
    export DISPLAY=":$n"
    local i
    for i in $(seq 1 50); do
      xdpyinfo >/dev/null 2>&1 && return 0
      kill -0 "$ORVANE_WINE_XVFB_PID" 2>/dev/null || break
      sleep 0.2
    done
    kill "$ORVANE_WINE_XVFB_PID" 2>/dev/null || true
    ORVANE_WINE_XVFB_PID=""
  done
  wine_log "no virtual display could be started"
  return 1
}

wine_start() {
  wine "$@" >>"${WINE_OUTPUT:-/dev/null}" 2>&1 &
  WINE_PID=$!
}

wine_wait() {
  local limit=$1 waited=0
  while kill -0 "$WINE_PID" 2>/dev/null; do
    if [ "$waited" -ge $((limit * 5)) ]; then
      wine_log "program still running after ${limit}s: ending it"
      kill "$WINE_PID" 2>/dev/null || true
      wineserver -k 2>/dev/null || true
      # An emulated 32-bit process can outlive both: killed outright after
      # 10 s, so a hung program costs the test its limit, not ctest's.
      local i
      for i in $(seq 1 50); do kill -0 "$WINE_PID" 2>/dev/null || break; sleep 0.2; done
      kill -9 "$WINE_PID" 2>/dev/null || true
      wait "$WINE_PID" 2>/dev/null || true
      return 124
    fi
    sleep 0.2
    waited=$((waited + 1))
  done
  local rc=0
  wait "$WINE_PID" || rc=$?
  return $rc
}

wine_run() {
  local limit=$1; shift
  wine_start "$@"
  wine_wait "$limit"
}

wine_window_id() {
  local title=$1 limit=$2 i id
  for i in $(seq 1 $((limit * 2))); do
    id=$(xdotool search --name "$title" 2>/dev/null | head -1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.5
  done
  return 1
}

# Prints the id of the first visible window titled exactly TITLE once one is
# there; false after TRIES quarter seconds (default 120).
wine_find_window() { # title [tries]
  local i id
  for i in $(seq 1 "${2:-120}"); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.25
  done
  return 1
}

# Waits until no visible window has exactly the title TITLE; false after
# TRIES quarter seconds (default 40).
wine_wait_window_gone() { # title [tries]
  local i
  for i in $(seq 1 "${2:-40}"); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.25
  done
  return 1
}

wine_key() { xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus "$1" || true; xdotool key --window "$1" "$2"; }

wine_click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

wine_screenshot() { mkdir -p "$(dirname "$1")"; import -window root "$1"; }

# The colour of one pixel of a window on the screen, as "R G B".
wine_pixel() { # window x y
  local x y
  read -r x y < <(xdotool getwindowgeometry "$1" 2>/dev/null |
    sed -n 's/.*Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p')
  [ -n "$x" ] || return 1
  import -window root -crop "1x1+$((x + $2))+$((y + $3))" -depth 8 txt:- 2>/dev/null |
    sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3/p' | sed -n 1p
}

# A window fades in from black: wait (20 s at most) until it shows its page,
# a light pixel near its left edge.
wine_wait_painted() { # window
  local i r g b
  for i in $(seq 1 80); do
    read -r r g b < <(wine_pixel "$1" 8 200)
    [ -n "$b" ] && [ "$r" -ge 200 ] && [ "$g" -ge 200 ] && [ "$b" -ge 200 ] && return 0
    sleep 0.25
  done
  return 1
}

# The text in a rectangle (window coordinates) of a screenshot, read by
# tesseract with its English data. The crop is enlarged four times in grey
# first: the windows' 12-pixel texts are too small for it as they are.
wine_ocr() { # screenshot window x y width height
  local x y big
  read -r x y < <(xdotool getwindowgeometry "$2" 2>/dev/null |
    sed -n 's/.*Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p')
  [ -n "$x" ] || return 1
  big=$(mktemp --suffix .png) || return 1
  convert "$1" -crop "${5}x${6}+$((x + $3))+$((y + $4))" +repage -colorspace Gray \
    -filter Lanczos -resize 400% "$big" &&
    tesseract "$big" - --psm 6 2>/dev/null | tr '\n' ' '
  local rc=$?
  rm -f "$big"
  return $rc
}

wine_reg_query() { wine reg query "$@" 2>/dev/null | tr -d '\r'; }

wine_user_dir() { echo "$WINEPREFIX/drive_c/users/${USER:-$(id -un)}"; }
wine_documents() { echo "$(wine_user_dir)/Documents"; }
wine_program_files_x86() { echo "$WINEPREFIX/drive_c/Program Files (x86)"; }

wine_cleanup() {
  wineserver -k 2>/dev/null || true
  if [ -n "$ORVANE_WINE_XVFB_PID" ]; then
    kill "$ORVANE_WINE_XVFB_PID" 2>/dev/null || true
    wait "$ORVANE_WINE_XVFB_PID" 2>/dev/null || true
    ORVANE_WINE_XVFB_PID=""
  fi
}
