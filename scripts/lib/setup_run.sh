# shellcheck shell=bash
# The whole setup run against loopback stand-ins, shared by scripts/demo and
# the Wine scenario tests (tests/wine/setup_*_run_test.sh). Source it after
# scripts/wine/env.sh, then call:
#   run_build_exe            the sample package (the sample product and
#                            RUN_DATA_MIB MiB of data), its descriptor naming
#                            the five mirrors, and the loopback variant of the
#                            setup (build/win32/loopback/OrvaneDownloaderSetup.exe,
#                            target OrvaneDownloaderSetupLoopback of the Windows
#                            build) with that descriptor embedded and the
#                            statistics and user-information addresses
#                            pointed at the stand-ins
#   run_start_mirrors [ARGS] the five mirrors; ARGS go to each of them, the
#                            faults of mirror N alone in RUN_MIRROR_FAULTS[N]
#   run_stop_mirrors         stop the five mirrors (the services keep running)
#   run_start_services       the statistics and user-information stand-in
#                            (on RUN_SERVICES_PORT, RUN_PORT by default; mirror
#                            N on RUN_MIRROR_PORTS[N], RUN_PORT by default)
#   run_start_proxy          a real HTTP proxy (squid) on RUN_PROXY, its access
#                            log RUN_PROXY_LOG; it takes a request for port
#                            RUN_PORT to the same address's RUN_HIDDEN_PORT,
#                            where nothing but it can find the server
#   run_stop_proxy, run_proxy_logged TEXT (the access log's lines with TEXT)
#   run_start_pac FILE       serve FILE as RUN_PAC_URL (an auto-config script)
#   run_user_proxy PROXY BYPASS | run_user_pac URL | run_user_no_proxy
#                            the prefix's current-user Internet Settings:
#                            a named proxy with its bypass list, an
#                            auto-config script, or none (as a new prefix)
#   run_browser_recorder     make the prefix's browser a recorder: every address
#                            opened through the shell is appended to RUN_BROWSED
#   run_forget_install       remove an earlier installation from the prefix
#   run_language ID          the setup's texts in language ID (the debug file's
#                            test-language switch; run_forget_install removes it)
#   run_start_setup [ARGS]   start the setup (WINE_PID); RUN_LOG is its log
#   run_wait_painted WINDOW  wait until the window shows its page (a light pixel
#                            at its left edge: it opens black and fades in)
#   run_wait_page3 WINDOW    wait until the window shows page 3 (white there)
#   run_log_has TEXT, run_wait_log TEXT SECONDS, run_wait_file FILE SECONDS
#   run_wait_sending         wait (up to a minute) until a mirror has answered
#                            the engine's first request for the package
#   run_target_bytes         the bytes of the package written to its target so far
#   run_wait_target_bytes N SECONDS  wait until at least N bytes are written
#   run_table_text LANG ID   text ID of the language table LANG (enu, ger, ...)
#                            as the setup shows it (the site name in place of
#                            its placeholder)
#   run_text_read READ TEXT [NAME]  whether OCR output READ shows TEXT: most of
#                            its words, and NAME (e.g. the site name) whole
#   run_reports              the recorded statistics requests, oldest first
#   run_report_json N        the json_data part of the Nth one
#   run_report_of STATUS     the directory of the last recorded report whose
#                            install_status is STATUS (start, success, ...)
#   run_versions_are DIR V N whether report DIR carries exactly N "version"
#                            members (the app object's, and the end report's
#                            install object's), each V
#   run_stop                 stop everything started here (also on EXIT)
# The addresses are fixed per checkout (the descriptor and the site settings
# are compiled into the exe): 127.A.B.1-5 for the mirrors and 127.A.B.10 for
# the services, A.B taken from the checkout's path so two checkouts on one
# machine do not meet, all on port RUN_PORT.

RUN_ROOT=${ORVANE_ROOT:?source scripts/wine/env.sh first}
# configure_win32, ORVANE_CACHE
source "$RUN_ROOT/scripts/lib/common.sh"
RUN_HOST_BUILD=${ORVANE_HOST_BUILD:-$RUN_ROOT/build/host}
RUN_BUILD=$RUN_ROOT/build/win32
RUN_EXE=$RUN_BUILD/loopback/OrvaneDownloaderSetup.exe
RUN_DIR=$RUN_ROOT/build/loopback-run
RUN_DATA_MIB=${RUN_DATA_MIB:-4}
# Small files added to the sample package (pack-sample --data-files).
RUN_DATA_FILES=${RUN_DATA_FILES:-0}
# 1: the package's archive stores its files uncompressed (pack-sample --store).
RUN_DATA_STORED=${RUN_DATA_STORED:-0}
RUN_PORT=${RUN_PORT:-18611}
run_hash=$(printf '%s' "$RUN_ROOT" | cksum | cut -d' ' -f1)
RUN_NET=127.$((100 + run_hash % 100)).$((1 + run_hash / 100 % 250))
RUN_SERVICES=http://$RUN_NET.10:$RUN_PORT
RUN_SERVICES_PORT=${RUN_SERVICES_PORT:-$RUN_PORT}
declare -A RUN_MIRROR_PORTS=()
# The proxy scenarios: squid on .20, an auto-config script served from .21,
# and the port only the proxy leads to.
RUN_PROXY=$RUN_NET.20:$((RUN_PORT + 1))
RUN_HIDDEN_PORT=$((RUN_PORT + 10))
RUN_PROXY_DIR=$RUN_DIR/proxy
RUN_PROXY_LOG=$RUN_PROXY_DIR/access.log
RUN_PAC_URL=http://$RUN_NET.21:$RUN_PORT/proxy.pac
run_proxy_pid=""
run_pac_pid=""
RUN_MIRRORS=()
for run_i in 1 2 3 4 5; do RUN_MIRRORS+=("http://$RUN_NET.$run_i:$RUN_PORT"); done
# Named after its data, so a scenario that asks for other data gets its own.
run_stored_mark=""
[ "$RUN_DATA_STORED" = 1 ] && run_stored_mark=-stored
RUN_PACKAGE=$RUN_BUILD/loopback/OrvaneDownloaderSample-${RUN_DATA_MIB}m-${RUN_DATA_FILES}f$run_stored_mark.exe
RUN_DESCRIPTOR=$RUN_DIR/descriptor.xml
RUN_STATS=$RUN_DIR/stats
RUN_USER_INFO=$RUN_DIR/user-info
RUN_BROWSED=$RUN_DIR/browsed.txt
RUN_LOG="$(wine_documents)/Orvane/Orvane Downloader/Log/install.log"
RUN_PRODUCT="Orvane Downloader"
RUN_FOLDER="$(wine_program_files_x86)/Orvane/$RUN_PRODUCT"
RUN_STARTS="$RUN_FOLDER/$RUN_PRODUCT.exe.runs.txt"
RUN_UNINSTALL_KEY="HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$RUN_PRODUCT"
run_mirror_pids=()
run_service_pid=""

run_say() { printf '[run] %s\n' "$*" >&2; }

# Configures the Windows build (configure_win32, when it is not
# there yet) with the loopback variant's two settings; a build that has them
# already is left alone, so the Wine scenarios do not reconfigure it.
run_configure() {
  if [ ! -f "$RUN_BUILD/CMakeCache.txt" ] ||
    ! grep -qxF "ORVANE_LOOPBACK_DESCRIPTOR_FILE:FILEPATH=$RUN_DESCRIPTOR" "$RUN_BUILD/CMakeCache.txt" ||
    ! grep -qxF "ORVANE_LOOPBACK_SERVICES_URL:STRING=$RUN_SERVICES" "$RUN_BUILD/CMakeCache.txt"; then
    configure_win32 "$RUN_BUILD" -DORVANE_LOOPBACK_DESCRIPTOR_FILE="$RUN_DESCRIPTOR" \
      -DORVANE_LOOPBACK_SERVICES_URL="$RUN_SERVICES"
  fi
}

# The build's own output goes to RUN_DIR/build.log; its tail is shown when
# it fails.
run_quiet() {
  "$@" >>"$RUN_DIR/build.log" 2>&1 && return 0
  tail -n 30 "$RUN_DIR/build.log" >&2
  return 1
}

run_build_exe() {
  mkdir -p "$RUN_DIR"
  : >"$RUN_DIR/build.log"
  local tool
  for tool in orvane-mirror orvane-descriptor orvane-pack; do
    [ -x "$RUN_HOST_BUILD/tools/$tool" ] ||
      { run_say "$RUN_HOST_BUILD/tools/$tool missing (scripts/build host)"; return 1; }
  done
  run_quiet run_configure || return 1
  run_quiet cmake --build "$RUN_BUILD" -j "$(nproc)" --target sample_product || return 1
  local stale=0 program store=()
  [ "$RUN_DATA_STORED" = 1 ] && store=(--store)
  [ -f "$RUN_PACKAGE" ] || stale=1
  for program in "$RUN_BUILD/samples/uninstall.exe" "$RUN_BUILD/samples/product/"*.exe; do
    [ "$program" -nt "$RUN_PACKAGE" ] && stale=1
  done
  if [ "$stale" = 1 ]; then
    mkdir -p "$(dirname "$RUN_PACKAGE")"
    run_quiet bash "$RUN_ROOT/scripts/pack-sample" --host-build "$RUN_HOST_BUILD" --win-build "$RUN_BUILD" \
      --data-mib "$RUN_DATA_MIB" --data-files "$RUN_DATA_FILES" "${store[@]}" --out "$RUN_PACKAGE" || return 1
  fi
  # The descriptor is rewritten only when it changes, so an unchanged
  # package does not relink the exe.
  local args=() url
  for url in "${RUN_MIRRORS[@]}"; do args+=(--mirror "$url"); done
  "$RUN_HOST_BUILD/tools/orvane-descriptor" --file "$RUN_PACKAGE" --id32 1061 \
    --version-number 1141 "${args[@]}" --out "$RUN_DESCRIPTOR.new" || return 1
  if cmp -s "$RUN_DESCRIPTOR.new" "$RUN_DESCRIPTOR"; then
    rm -f "$RUN_DESCRIPTOR.new"
  else
    mv "$RUN_DESCRIPTOR.new" "$RUN_DESCRIPTOR"
  fi
  run_quiet cmake --build "$RUN_BUILD" -j "$(nproc)" --target OrvaneDownloaderSetupLoopback || return 1
  RUN_PACKAGE_NAME=$(sed -n 's/.*<download [^>]*name="\([^"]*\)".*/\1/p' "$RUN_DESCRIPTOR")
  [ -n "$RUN_PACKAGE_NAME" ] || { run_say "no package name in $RUN_DESCRIPTOR"; return 1; }
}

# Starts one orvane-mirror process and waits for its "listening on" line.
run_start_one() { # name args...
  local name=$1; shift
  : >"$RUN_DIR/$name.log"
  "$RUN_HOST_BUILD/tools/orvane-mirror" "$@" --log "$RUN_DIR/$name.log" \
    >"$RUN_DIR/$name.out" 2>"$RUN_DIR/$name.err" &
  local pid=$! i
  RUN_STARTED_PID=$pid
  for i in $(seq 1 100); do
    grep -q '^listening on ' "$RUN_DIR/$name.out" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  run_say "$name did not start: $(cat "$RUN_DIR/$name.err")"
  return 1
}

# The five mirrors of the descriptor. Mirror 5 is slow (RUN_SLOW_BANDWIDTH
# bytes/s), so the download page shows its progress for a while. Faults of
# one mirror go into RUN_MIRROR_FAULTS[N] (words split at spaces).
declare -A RUN_MIRROR_FAULTS=()
run_start_mirrors() { # extra args for every mirror...
  local i extra faults
  [ -n "${RUN_PACKAGE_NAME:-}" ] ||
    RUN_PACKAGE_NAME=$(sed -n 's/.*<download [^>]*name="\([^"]*\)".*/\1/p' "$RUN_DESCRIPTOR")
  for i in 1 2 3 4 5; do
    extra=()
    [ "$i" = 5 ] && extra=(--bandwidth "${RUN_SLOW_BANDWIDTH:-131072}")
    read -ra faults <<<"${RUN_MIRROR_FAULTS[$i]:-}"
    extra+=("${faults[@]}")
    run_start_one "mirror$i" --file "$RUN_PACKAGE" --bind "$RUN_NET.$i" \
      --port "${RUN_MIRROR_PORTS[$i]:-$RUN_PORT}" \
      --url-path "/download/$RUN_PACKAGE_NAME" "${extra[@]}" "$@" || return 1
    run_mirror_pids+=("$RUN_STARTED_PID")
  done
}

run_stop_mirrors() {
  local pid
  for pid in "${run_mirror_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${run_mirror_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  run_mirror_pids=()
}

# One orvane-mirror process stands in for both services; the requests are
# stored in RUN_STATS and RUN_USER_INFO.
run_start_services() {
  rm -rf "$RUN_STATS" "$RUN_USER_INFO"
  mkdir -p "$RUN_USER_INFO"
  cat >"$RUN_DIR/user-info.json" <<'JSON'
{"cscode":0,"data":{"api_version":3,"user_info":{"token_id":"T1"},"download_info":[],"update_time":"2024-Jan-05"}}
JSON
  run_start_one services --bind "$RUN_NET.10" --port "$RUN_SERVICES_PORT" --stats-dir "$RUN_STATS" \
    --user-info "$RUN_DIR/user-info.json" --user-info-dir "$RUN_USER_INFO" || return 1
  run_service_pid=$RUN_STARTED_PID
}

# Wine opens web addresses with winebrowser, which starts the first program
# of HKCU\Software\Wine\WineBrowser "Browsers" it can run. Pointed at a
# script, every address the setup opens through the shell lands in a file.
run_browser_recorder() {
  : >"$RUN_BROWSED"
  local recorder=$RUN_DIR/browser-recorder
  printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s"\n' "$RUN_BROWSED" >"$recorder"
  chmod +x "$recorder"
  local current
  current=$(wine_reg_query 'HKCU\Software\Wine\WineBrowser' /v Browsers |
    sed -n 's/^ *Browsers *REG_SZ *//p')
  if [ "$current" != "$recorder" ]; then
    wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /t REG_SZ /d "$recorder" /f \
      >/dev/null 2>&1 || return 1
  fi
}

run_forget_install() {
  local user_dir
  user_dir=$(wine_user_dir)
  rm -rf "${RUN_FOLDER:?}" "$(wine_program_files_x86)/$RUN_PRODUCT" "$(wine_documents)/Orvane" "$(wine_documents)/KesDebugConfig.ini" \
    "$user_dir/AppData/Roaming/$RUN_PRODUCT" \
    "$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/$RUN_PRODUCT" \
    "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$RUN_PRODUCT" \
    "$user_dir/Desktop/$RUN_PRODUCT.lnk" "$user_dir/Downloads/Orvane" 2>/dev/null
  "$(command -v wine64 || echo /usr/lib/wine/wine64)" reg delete "$RUN_UNINSTALL_KEY" /f \
    >/dev/null 2>&1 || true
}

run_language() { # language id, e.g. 1031 German, 1041 Japanese
  printf '[root]\r\nsetup_test_language=%s\r\n' "$1" >"$(wine_documents)/KesDebugConfig.ini"
}

run_start_setup() {
  : >"$RUN_DIR/wine.out"
  WINE_OUTPUT=$RUN_DIR/wine.out wine_start "$RUN_EXE" "$@"
}

run_pixel() { wine_pixel "$@"; }
run_wait_painted() { wine_wait_painted "$@"; }

# Page 3 alone is plain white where the other pages have their light
# gradient.
run_wait_page3() { # window
  local i
  for i in $(seq 1 60); do
    [ "$(run_pixel "$1" 8 200)" = "255 255 255" ] && return 0
    sleep 0.25
  done
  return 1
}

# grep reads to the end (no -q): an early exit would end tr with SIGPIPE,
# which pipefail reports as a failure of the match.
run_log_has() { tr -d '\r' 2>/dev/null <"$RUN_LOG" | grep -F -- "$1" >/dev/null; }
run_wait_log() { # text seconds
  local i
  for i in $(seq 1 $(($2 * 4))); do run_log_has "$1" && return 0; sleep 0.25; done
  return 1
}
run_wait_file() { # file seconds
  local i
  for i in $(seq 1 $(($2 * 4))); do [ -s "$1" ] && return 0; sleep 0.25; done
  return 1
}
# The download runs once a mirror has answered the engine's length query (a
# range answer, being slow, is logged only when it ends).
run_wait_sending() {
  local i
  for i in $(seq 1 240); do
    grep -qsE "^(HEAD|GET) /download/" "$RUN_DIR"/mirror?.log && return 0
    sleep 0.25
  done
  return 1
}

# The target is made at its full length at once (a sparse file here): what
# has been written shows as the blocks it occupies.
run_target_bytes() {
  local f
  f=$(find "$(wine_user_dir)/Downloads/Orvane" -type f ! -name "*.cfg" 2>/dev/null | head -1)
  [ -n "$f" ] && du -B1 "$f" | cut -f1 || echo 0
}
run_wait_target_bytes() { # bytes seconds
  local i
  for i in $(seq 1 $(($2 * 4))); do [ "$(run_target_bytes)" -ge "$1" ] && return 0; sleep 0.25; done
  return 1
}

# The language tables are C++ sources: an entry is "{ID," followed by one or
# more wide literals, the last one closed by "},".
run_site_name() { sed -n 's/^ORVANE_DOWNLOAD_SITE_NAME:STRING=//p' "$RUN_BUILD/CMakeCache.txt"; }
run_table_text() { # language id
  local token name
  token=$(sed -n 's/.*kDownloadSiteToken\[\] = L"\(.*\)";.*/\1/p' \
    "$RUN_ROOT/src/config/localized_text_tables.h")
  # The tables pair each text with its name (TextId::kName); the name of
  # number ID is in text_id.h ("  kName = ID,").
  name=$(awk -v id="$2" '$2 == "=" && $3 == id "," { print $1; exit }' \
    "$RUN_ROOT/src/config/text_id.h")
  [ -n "$name" ] || { echo "run_table_text: no text $2" >&2; return 1; }
  awk -v id="TextId::$name" -v token="$token" -v site="$(run_site_name)" '
    !on && index($0, "{" id ",") > 0 { on = 1 }
    on {
      rest = $0
      while (match(rest, /L"([^"\\]|\\.)*"/)) {
        text = text substr(rest, RSTART + 2, RLENGTH - 3)
        rest = substr(rest, RSTART + RLENGTH)
      }
      if ($0 ~ /"[}],?[[:space:]]*$/) {
        while ((at = index(text, token)) > 0)
          text = substr(text, 1, at - 1) site substr(text, at + length(token))
        print text
        exit
      }
    }' "$RUN_ROOT/src/config/localized_texts_$1.cpp"
}

# OCR misreads a letter here and there and may join or split words at line
# ends: the text counts as shown when at least 80 % of its words (two
# letters or more, any case) are among the words read. A name given as well
# (the site name) must be read whole, in order, its dots and hyphens aside.
# Prints how many words were found.
run_words() { tr 'A-Z' 'a-z' | tr -c 'a-z0-9' '\n' | grep -E '^..' | sort -u; }
run_text_read() { # read text [name]
  local expected found total
  expected=$(printf '%s' "$2" | run_words)
  total=$(printf '%s\n' "$expected" | grep -c .)
  found=$(comm -12 <(printf '%s\n' "$expected") <(printf '%s' "$1" | run_words) | grep -c .)
  printf '    read %s of %s words' "$found" "$total"
  [ "$total" -gt 0 ] && [ $((found * 100)) -ge $((total * 80)) ] || { echo; return 1; }
  if [ -n "${3:-}" ]; then
    local squeeze='s/[^a-z0-9]//g'
    printf '%s' "$1" | tr 'A-Z' 'a-z' | tr -d '\n' | sed "$squeeze" |
      grep -F -- "$(printf '%s' "$3" | tr 'A-Z' 'a-z' | sed "$squeeze")" >/dev/null ||
      { echo ", not \"$3\""; return 1; }
    printf ' and "%s"' "$3"
  fi
  echo
}

run_reports() { find "$RUN_STATS" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | sort; }
run_report_json() { cat "$(run_reports | sed -n "${1}p")/json_data" 2>/dev/null; }
run_report_of() { # status
  local report found=""
  for report in $(run_reports); do
    grep -qE "\"install_status\" *: *\"$1\"" "$report/json_data" 2>/dev/null && found=$report
  done
  [ -n "$found" ] && printf '%s\n' "$found"
}
run_versions_are() { # report-dir version count
  local versions
  versions=$(grep -oE '"version" *: *"[^"]*"' "$1/json_data" 2>/dev/null | sed 's/.*: *"//; s/"$//')
  [ "$(printf '%s\n' "$versions" | grep -cxF -- "$2")" = "$3" ] &&
    [ "$(printf '%s\n' "$versions" | grep -c .)" = "$3" ] ||
    { echo "    versions: $(printf '%s' "$versions" | tr '\n' ' ')"; return 1; }
}

# squid, with a configuration of its own: every request is let through and
# logged; one for port RUN_PORT of a loopback address goes to the same
# address's RUN_HIDDEN_PORT (a rewrite only the proxy knows), so a server
# there is reached through the proxy or not at all.
run_start_proxy() {
  local squid
  squid=$(command -v squid || echo /usr/sbin/squid)
  [ -x "$squid" ] || { run_say "squid is not installed (scripts/bootstrap)"; return 1; }
  rm -rf "$RUN_PROXY_DIR"
  mkdir -p "$RUN_PROXY_DIR"
  # squid drops to its own user: its folder must be open to it.
  chmod 0777 "$RUN_PROXY_DIR"
  cat >"$RUN_PROXY_DIR/rewrite" <<EOF
#!/bin/sh
while read -r url rest; do
  case "\$url" in
    http://127.*:$RUN_PORT/*) echo "OK rewrite-url=\$(echo "\$url" | sed 's#:$RUN_PORT/#:$RUN_HIDDEN_PORT/#')" ;;
    *) echo ERR ;;
  esac
done
EOF
  chmod 0755 "$RUN_PROXY_DIR/rewrite"
  cat >"$RUN_PROXY_DIR/squid.conf" <<EOF
http_port $RUN_PROXY
pid_filename none
access_log stdio:$RUN_PROXY_LOG
cache_log $RUN_PROXY_DIR/cache.log
cache_store_log none
cache deny all
pinger_enable off
dns_nameservers 127.0.0.1
url_rewrite_program $RUN_PROXY_DIR/rewrite
url_rewrite_children 2 startup=1
http_access allow all
coredump_dir $RUN_PROXY_DIR
shutdown_lifetime 0 seconds
logfile_rotate 0
EOF
  "$squid" -N -f "$RUN_PROXY_DIR/squid.conf" >"$RUN_PROXY_DIR/squid.out" 2>&1 &
  run_proxy_pid=$!
  local i
  for i in $(seq 1 100); do
    grep -q "Accepting HTTP Socket connections" "$RUN_PROXY_DIR/cache.log" 2>/dev/null && return 0
    kill -0 "$run_proxy_pid" 2>/dev/null || break
    sleep 0.1
  done
  run_say "squid did not start: $(tail -n 5 "$RUN_PROXY_DIR/cache.log" "$RUN_PROXY_DIR/squid.out" 2>/dev/null)"
  return 1
}

run_stop_proxy() {
  if [ -n "$run_proxy_pid" ]; then
    kill "$run_proxy_pid" 2>/dev/null || true
    wait "$run_proxy_pid" 2>/dev/null || true
    run_proxy_pid=""
  fi
}

# The access log's lines with TEXT (grep reads to the end: see run_log_has).
run_proxy_logged() { grep -F -- "$1" "$RUN_PROXY_LOG" 2>/dev/null || true; }

run_start_pac() { # script file
  run_start_one pac --file "$1" --bind "$RUN_NET.21" --port "$RUN_PORT" --url-path /proxy.pac ||
    return 1
  run_pac_pid=$RUN_STARTED_PID
}

# The current user's Internet Settings as Windows keeps them: the text
# values, and Connections\DefaultConnectionSettings, the binary record
# WinHTTP reads (version 0x46, a counter, the flags: 1 direct, 2 named
# proxy, 4 auto-config script; then the proxy, the bypass list and the
# script's address, each a 32-bit length and its bytes; then zeros).
RUN_INTERNET_SETTINGS='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings'
run_le32() {
  printf '%02x%02x%02x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255))
}
run_hex_text() { printf '%s' "$1" | od -An -tx1 -v | tr -d ' \n'; }
run_connection_settings() { # flags proxy bypass script
  local hex
  hex=$(run_le32 70)$(run_le32 1)$(run_le32 "$1")
  hex+=$(run_le32 ${#2})$(run_hex_text "$2")$(run_le32 ${#3})$(run_hex_text "$3")
  hex+=$(run_le32 ${#4})$(run_hex_text "$4")$(printf '0%.0s' $(seq 1 64))
  wine reg add "$RUN_INTERNET_SETTINGS\\Connections" /v DefaultConnectionSettings /t REG_BINARY \
    /d "$hex" /f >/dev/null 2>&1
}
run_user_proxy() { # proxy bypass
  wine reg add "$RUN_INTERNET_SETTINGS" /v ProxyEnable /t REG_DWORD /d 1 /f >/dev/null 2>&1 &&
    wine reg add "$RUN_INTERNET_SETTINGS" /v ProxyServer /t REG_SZ /d "$1" /f >/dev/null 2>&1 &&
    wine reg add "$RUN_INTERNET_SETTINGS" /v ProxyOverride /t REG_SZ /d "$2" /f >/dev/null 2>&1 ||
    return 1
  wine reg delete "$RUN_INTERNET_SETTINGS" /v AutoConfigURL /f >/dev/null 2>&1
  run_connection_settings 3 "$1" "$2" ""
}
run_user_pac() { # script address
  wine reg add "$RUN_INTERNET_SETTINGS" /v ProxyEnable /t REG_DWORD /d 0 /f >/dev/null 2>&1 &&
    wine reg add "$RUN_INTERNET_SETTINGS" /v AutoConfigURL /t REG_SZ /d "$1" /f >/dev/null 2>&1 ||
    return 1
  run_connection_settings 5 "" "" "$1"
}
# As a new prefix has them: no record at all.
run_user_no_proxy() {
  local value
  for value in ProxyEnable ProxyServer ProxyOverride AutoConfigURL; do
    wine reg delete "$RUN_INTERNET_SETTINGS" /v "$value" /f >/dev/null 2>&1
  done
  wine reg delete "$RUN_INTERNET_SETTINGS\\Connections" /v DefaultConnectionSettings /f >/dev/null 2>&1
  return 0
}

run_stop() {
  run_stop_proxy
  if [ -n "$run_pac_pid" ]; then
    kill "$run_pac_pid" 2>/dev/null || true
    wait "$run_pac_pid" 2>/dev/null || true
    run_pac_pid=""
  fi
  run_stop_mirrors
  if [ -n "$run_service_pid" ]; then
    kill "$run_service_pid" 2>/dev/null || true
    wait "$run_service_pid" 2>/dev/null || true
    run_service_pid=""
  fi
}
