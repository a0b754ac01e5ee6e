#!/usr/bin/env bash
# A release's mirror tree served by stock nginx (the test's own process and
# configuration, on loopback), over HTTP and over HTTPS with a test CA whose
# certificates name no revocation source:
#  - orvane-fetch verifies the package from nginx over HTTP, and over HTTPS
#    with the test CA; without it (the machine's roots) it refuses;
#  - scripts/release --check-mirrors passes the good mirrors and fails the
#    release for a mirror whose certificate comes from an untrusted CA and
#    one whose certificate names another host;
#  - the release's own exe under Wine, with the test CA trusted inside the
#    Wine prefix only (the machine's Root store in its registry), and
#    the statistics and user-information stand-in over HTTPS too: the
#    survey asks the flag pages over HTTPS, the two refused mirrors are left
#    out (the log gives the transfer's error), nothing is fetched from them,
#    the product installs from the three good ones and starts, and the
#    reports arrive.
# Addresses: 127.A.B.21-25 (nginx), 127.A.B.30 (the services stand-in).
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/tests/wine/setup_run_prologue.sh"
source "$root/tests/wine/release_support.sh"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvane-release-https.XXXXXX")
# ORVANE_KEEP_TEST_FILES=1 keeps the certificates, the release and the
# servers' logs (the folder is printed).
trap 'rel_nginx_stop; rel_wine_untrust_ca; run_stop; wine_cleanup
  if [ -n "${ORVANE_KEEP_TEST_FILES:-}" ]; then echo "kept $scratch"; else rm -rf "$scratch"; fi' EXIT

rel_sample_inputs || exit 1
net=$RUN_NET
port=$RUN_PORT
plain_port=$((RUN_PORT + 1))
certs=$scratch/certs
mkdir -p "$certs"
rel_make_ca "$certs" test-ca && rel_make_ca "$certs" other-ca &&
  rel_make_leaf "$certs" test-ca mirrors server "$net.21" "$net.22" "$net.23" "$net.30" &&
  rel_make_leaf "$certs" other-ca untrusted server "$net.24" &&
  rel_make_leaf "$certs" test-ca other-host server "$net.99" ||
  { echo "FAILED: the test certificates could not be made"; exit 1; }
no_revocation_source() { ! openssl x509 -in "$certs/mirrors.pem" -noout -text | grep -qE 'CRL Distribution|OCSP'; }
check "the mirrors' certificate names no revocation source" no_revocation_source

# The sample product with 4 MiB of data that does not compress: several
# blocks, ranges on every good mirror.
product=$scratch/product
cp -a "$REL_PRODUCT" "$product"
mkdir -p "$product/data"
head -c $((4 * 1048576)) /dev/urandom >"$product/data/sample-data.bin"
services=https://$net.30:$port
rel_settings "$scratch/site.settings" "$services"
mirrors=()
for i in 21 22 23 24 25; do mirrors+=(--mirror "https://$net.$i:$port"); done
release=$scratch/release
bash "$root/scripts/release" --product "$product" --uninstaller "$REL_UNINSTALLER" --id 1061 \
  --version 1.1.4.1 --release-date 01/09/2022 "${mirrors[@]}" --settings "$scratch/site.settings" \
  --unsigned --build-dir "$REL_BUILD_DIR" --host-build "$REL_HOST_BUILD" --out "$release" \
  >"$scratch/release.log" 2>&1 ||
  { echo "FAILED: the release could not be made"; tail -n 20 "$scratch/release.log"; exit 1; }
package=$release/package/OrvaneDownloader-1.1.4.1.exe
name=$(sed -n 's/.*<download [^>]*name="\([^"]*\)".*/\1/p' "$release/descriptor.xml")

# nginx: the release's mirror tree as it is, three good HTTPS mirrors, one
# with a certificate of an untrusted CA, one with a certificate for another
# address, and plain HTTP on the first address.
server() { # address cert [plain]
  local listen="listen $1:$port ssl; ssl_certificate $certs/$2.pem; ssl_certificate_key $certs/$2.key;"
  [ -z "${3:-}" ] || listen="listen $1:$plain_port;"
  printf '  server { %s root %s; access_log %s ranges; }\n' "$listen" "$release/mirror" "$scratch/nginx/$1-$2${3:+-plain}.log"
}
conf=$(server "$net.21" mirrors; server "$net.22" mirrors; server "$net.23" mirrors
  server "$net.24" untrusted; server "$net.25" other-host; server "$net.21" plain plain)
rel_nginx_start "$scratch/nginx" "$conf" || exit 1

fetch() { # descriptor-mirror [orvane-fetch options...]
  local prefix=$1; shift
  rm -f "$scratch/fetched"
  "$REL_HOST_BUILD/tools/orvane-descriptor" --file "$package" --id32 1061 --version-number 1141 \
    --mirror "$prefix" --out "$scratch/one.xml" &&
    "$REL_HOST_BUILD/tools/orvane-fetch" --plain --timeout 120 "$@" "$scratch/one.xml" "$scratch/fetched" \
      >"$scratch/fetch.out" 2>&1 && cmp -s "$package" "$scratch/fetched"
}
check "orvane-fetch verifies the package from nginx over HTTP" fetch "http://$net.21:$plain_port"
check "orvane-fetch verifies it from nginx over HTTPS with the test CA" \
  fetch "https://$net.21:$port" --ca-file "$certs/test-ca.pem"
refused() { ! fetch "$@"; }
check "... and refuses the mirror with the machine's roots alone" refused "https://$net.21:$port"
check "... and refuses a certificate for another host" refused "https://$net.25:$port" --ca-file "$certs/test-ca.pem"

bash "$root/scripts/release" --check-mirrors "$release" --ca-file "$certs/test-ca.pem" \
  --host-build "$REL_HOST_BUILD" >"$scratch/check-mirrors.out" 2>&1
rc=$?
sed 's/^/  | /' "$scratch/check-mirrors.out"
check_mirrors_result() {
  [ "$rc" != 0 ] && grep -q "^FAILED: https://$net.24:$port" "$scratch/check-mirrors.out" &&
    grep -q "^FAILED: https://$net.25:$port" "$scratch/check-mirrors.out" &&
    [ "$(grep -c '^ok: https://.* verifies' "$scratch/check-mirrors.out")" = 3 ]
}
check "--check-mirrors passes the three good mirrors and fails the release for the two others" check_mirrors_result
for log in "$scratch"/nginx/*.log; do [ "${log##*/}" = error.log ] || : >"$log"; done

# --- The setup under Wine ------------------------------------------------------
wine_prepare || exit 1
xvfb_start || exit 1
check "the test CA is trusted inside the Wine prefix" rel_wine_trust_ca "$certs/test-ca.pem" || exit 1
rm -rf "$RUN_STATS" "$RUN_USER_INFO"
mkdir -p "$RUN_DIR" "$RUN_USER_INFO"
printf '%s\n' '{"cscode":0,"data":{"api_version":3,"user_info":{"token_id":"T1"},"download_info":[],"update_time":"2024-Jan-05"}}' \
  >"$RUN_DIR/user-info.json"
run_start_one services --bind "$net.30" --port "$port" --stats-dir "$RUN_STATS" \
  --user-info "$RUN_DIR/user-info.json" --user-info-dir "$RUN_USER_INFO" \
  --tls-cert "$certs/mirrors.pem" --tls-key "$certs/mirrors.key" || exit 1
run_service_pid=$RUN_STARTED_PID
run_browser_recorder || { echo "FAILED: the browser recorder could not be set"; exit 1; }
run_forget_install

RUN_EXE=$release/OrvaneDownloaderSetup.exe
begin=$(date +%s)
run_open_window || exit 1
run_click_install || exit 1
clicked=$(date +%s)
check "the download finishes and the installation begins" run_wait_log "Begin install..." 240
downloaded=$(date +%s)
wine_screenshot "$root/build/screens/release-https-installing.png"
check "the product is started" run_wait_log "Run Kes!!!" 240
check "the setup ends by itself" wine_wait 180
ended=$(date +%s)

log_text=$(tr -d '\r' <"$RUN_LOG")
flag_over_https() {
  local i
  for i in 21 22 23; do
    grep -qF "GetNetworkNotFull IP($net.$i:$port), Result(1" <<<"$log_text" || return 1
    grep -q "GET /flag.php 200" "$scratch/nginx/$net.$i-mirrors.log" || return 1
  done
}
check "the survey read each good mirror's flag page over HTTPS" flag_over_https
left_out() { # id
  grep -qF "Download_CheckDownload: ID($1), FileSizeConsistent(false)" <<<"$log_text" ||
    grep -qF "Download_CheckPing: ID($1), Invalid(false)" <<<"$log_text"
}
refusal_logged() { # the setup's own check says why, the length query ends aborted (42)
  grep -qF "TLS : certificate of $net.24 refused, its chain does not reach a trusted root." <<<"$log_text" &&
    grep -qF "TLS : certificate of $net.25 refused, it names another host." <<<"$log_text" &&
    [ "$(grep -cF 'Download_GetDownloadFileLenth : result(-1), url_err(42).' <<<"$log_text")" = 2 ]
}
accepted() { ! grep -qE "TLS : certificate of $net\.(21|22|23|30) refused" <<<"$log_text"; }
check "the mirror with an untrusted CA's certificate is left out" left_out 3
check "the mirror with another host's certificate is left out" left_out 4
check "the log says why each of the two was refused" refusal_logged ||
  grep -E 'GetDownloadFileLenth|TLS :' <<<"$log_text" | sed 's/^/  | /'
check "no certificate of the good mirrors or the services was refused" accepted
nothing_fetched() { [ ! -s "$scratch/nginx/$net.24-untrusted.log" ] && [ ! -s "$scratch/nginx/$net.25-other-host.log" ]; }
check "nothing was fetched from them (their nginx logs hold no request)" nothing_fetched
ranges_from_good() {
  local i
  for i in 21 22 23; do grep -q "GET /download/$name 206" "$scratch/nginx/$net.$i-mirrors.log" || return 1; done
}
check "ranges came from each of the three good mirrors" ranges_from_good
check "the product's files are in the program folder" \
  cmp -s "$REL_PRODUCT/$RUN_PRODUCT.exe" "$RUN_FOLDER/$RUN_PRODUCT.exe"
check "the product's data is installed whole" cmp -s "$product/data/sample-data.bin" "$RUN_FOLDER/data/sample-data.bin"
check "the product recorded its start" run_wait_file "$RUN_STARTS" 30
success_report() { grep -lqE '"install_status" *: *"success"' "$RUN_STATS"/*/json_data 2>/dev/null; }
check "the statistics reports arrived over HTTPS, the end report with install_status success" success_report
user_info_asked() { [ -n "$(find "$RUN_USER_INFO" -mindepth 1 -print -quit)" ]; }
check "the user-information service was asked over HTTPS" user_info_asked

bytes_from() { awk -v n="/download/$name" '$3 == n { s += $5 } END { print s + 0 }' "$1"; }
size=$(stat -c %s "$package")
echo "figures: package $size bytes; from nginx $net.21: $(bytes_from "$scratch/nginx/$net.21-mirrors.log") bytes," \
  "$net.22: $(bytes_from "$scratch/nginx/$net.22-mirrors.log"), $net.23: $(bytes_from "$scratch/nginx/$net.23-mirrors.log")," \
  "$net.24 and $net.25: $(( $(bytes_from "$scratch/nginx/$net.24-untrusted.log") + $(bytes_from "$scratch/nginx/$net.25-other-host.log") )) bytes;" \
  "$(run_reports | wc -l) statistics reports"
echo "timing: download and check $((downloaded - clicked)) s after the click, ended $((ended - clicked)) s after it, whole run $((ended - begin)) s"
[ "$failures" -eq 0 ] || tr -d '\r' <"$RUN_LOG" | grep -E 'Download|Stat|error' | tail -n 40 | sed 's/^/  | /'
[ "$failures" -eq 0 ]
