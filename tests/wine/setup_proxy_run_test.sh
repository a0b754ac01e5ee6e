#!/usr/bin/env bash
# The setup behind a real proxy (squid on loopback, scripts/lib/setup_run.sh),
# found in the prefix's current-user Internet Settings the way Windows
# programs find it. The mirrors and the services stand-in listen where only
# the proxy leads (it takes their descriptor port to a hidden one), so a
# request that went direct would find nothing. Three runs:
#  1. a named proxy with the bypass list "<local>": the whole run, survey,
#     ranges, statistics reports and user-information request, passes the
#     proxy (its access log), no echo is sent, the product is installed;
#  2. an auto-config script served on loopback that sends mirror 1 DIRECT
#     (it alone listens on its descriptor port) and the rest through the
#     proxy: mirror 1 is reached direct, the others through the proxy;
#  3. a named proxy that does not answer: tried once, then direct (logged),
#     where mirror 1 alone can be reached; the run still installs.
# The prefix's settings are put back as a new prefix has them at the end.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/tests/wine/setup_run_prologue.sh"
trap 'run_user_no_proxy; run_stop; wine_cleanup; rm -f "$(wine_documents)/KesDebugConfig.ini"' EXIT
RUN_SERVICES_PORT=$RUN_HIDDEN_PORT
for i in 1 2 3 4 5; do RUN_MIRROR_PORTS[$i]=$RUN_HIDDEN_PORT; done
RUN_SLOW_BANDWIDTH=1048576
run_scenario_begin
proxy_host=${RUN_PROXY%:*}

# One whole run: the window, the install button, the download and the
# installation; 1 when it did not install.
install_run() { # name
  run_forget_install
  run_open_window || return 1
  run_click_install || return 1
  check "$1: the download finishes and the installation begins" run_wait_log "Begin install..." 240 &&
    check "$1: the product is started" run_wait_log "Run Kes!!!" 240
  local ok=$?
  check "$1: the setup ends by itself" wine_wait 180
  return $ok
}
# The proxy logs the address it went to: the hidden port.
mirror_host() { echo "$RUN_NET.$1:$RUN_HIDDEN_PORT"; }
through_proxy() { [ -n "$(run_proxy_logged "$1")" ]; }
not_through_proxy() { [ -z "$(run_proxy_logged "$1")" ]; }
logged() { run_log_has "$1"; }

# --- 1. A named proxy --------------------------------------------------------
run_start_mirrors || exit 1
run_start_proxy || exit 1
check "the proxy is set in the user's Internet Settings" run_user_proxy "$RUN_PROXY" "<local>"
begin=$(date +%s)
install_run "named proxy"
echo "    named proxy: $(($(date +%s) - begin)) s"
for i in 1 2 3 4 5; do
  check "named proxy: mirror $i's length query passed the proxy" \
    through_proxy "HEAD http://$(mirror_host "$i")/download/"
  check "named proxy: mirror $i's ranges passed the proxy" \
    through_proxy "GET http://$(mirror_host "$i")/download/"
done
check "named proxy: the statistics reports passed the proxy" \
  through_proxy "POST http://$RUN_NET.10:"
check "named proxy: an end report arrived" run_report_of success
check "named proxy: the user-information request was answered" \
  [ -n "$(ls -A "$RUN_USER_INFO" 2>/dev/null)" ]
check "named proxy: the log names the user's proxy" \
  logged "goes through http://$RUN_PROXY (the user's settings)"
check "named proxy: no echo behind the proxy" logged "goes through a proxy: no echo"
cp "$RUN_LOG" "$RUN_DIR/proxy-named.log" 2>/dev/null
cp "$RUN_PROXY_LOG" "$RUN_DIR/proxy-named-access.log" 2>/dev/null

# --- 2. An auto-config script --------------------------------------------------
run_stop_mirrors
RUN_MIRROR_PORTS[1]=$RUN_PORT
run_start_mirrors || exit 1
run_stop_proxy
run_start_proxy || exit 1
cat >"$RUN_DIR/proxy.pac" <<EOF
function FindProxyForURL(url, host) {
  if (host == "$RUN_NET.1") return "DIRECT";
  return "PROXY $RUN_PROXY; DIRECT";
}
EOF
run_start_pac "$RUN_DIR/proxy.pac" || exit 1
check "the auto-config script is set in the user's Internet Settings" run_user_pac "$RUN_PAC_URL"
begin=$(date +%s)
install_run "auto-config"
echo "    auto-config: $(($(date +%s) - begin)) s"
check "auto-config: mirror 1 was reached direct" not_through_proxy "http://$RUN_NET.1:"
check "auto-config: ... and served ranges" grep -qE "^GET /download/" "$RUN_DIR/mirror1.log"
for i in 2 3 4 5; do
  check "auto-config: mirror $i passed the proxy" through_proxy "GET http://$(mirror_host "$i")/download/"
done
check "auto-config: the log names the script" logged "auto-config script $RUN_PAC_URL"
cp "$RUN_LOG" "$RUN_DIR/proxy-pac.log" 2>/dev/null

# --- 3. A proxy that does not answer -------------------------------------------
run_stop_proxy
run_stop_mirrors
run_start_mirrors || exit 1
check "a silent proxy is set in the user's Internet Settings" run_user_proxy "$RUN_PROXY" "<local>"
begin=$(date +%s)
install_run "silent proxy"
echo "    silent proxy: $(($(date +%s) - begin)) s"
silent_once() {
  [ "$(tr -d '\r' <"$RUN_LOG" | grep -c "the proxy http://$RUN_PROXY did not answer")" = 1 ]
}
check "silent proxy: tried once, then direct (logged once)" silent_once
check "silent proxy: mirror 1 served the package direct" grep -qE "^GET /download/" "$RUN_DIR/mirror1.log"
cp "$RUN_LOG" "$RUN_DIR/proxy-silent.log" 2>/dev/null

[ "$failures" -eq 0 ] || tr -d '\r' <"$RUN_LOG" | grep -E 'Proxy|CheckPing|CheckDownload' | tail -n 30 | sed 's/^/  | /'
[ "$failures" -eq 0 ]
