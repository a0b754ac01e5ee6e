#!/usr/bin/env bash
# scripts/release on the sample product, with certificates made here
# (openssl: a test CA, a code-signing certificate of it, another CA):
#  - a release signed from a PKCS#12 file (password from the environment):
#    the release folder's files, the mirror tree, no debug sections in the
#    exe, the SHA-256 list matches every file, the signature verifies
#    against the test CA and not against the other CA, the product's name
#    and the maker's site are in it, the version resource reads back
#    through Windows' own calls under Wine, and the signed exe starts;
#  - a release signed from a PEM certificate and an encrypted key (password
#    from a file), and an unsigned one whose report says so first;
#  - each bad input gets its own error and leaves no release folder, also a
#    failure as late as the signature check after the build.
# The releases are the release variant of build/win32 (scripts/release
# --build-dir: only their settings and resources are compiled there), the
# sample product comes from build/win32 too.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/scripts/lib/common.sh"
source "$root/scripts/wine/env.sh"
source "$root/tests/wine/release_support.sh"
wine_require_i386

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvane-release-test.XXXXXX")
trap 'wine_cleanup; rm -rf "$scratch"' EXIT
source "$root/tests/wine/checks.sh"

rel_sample_inputs || exit 1
certs=$scratch/certs
mkdir -p "$certs"
rel_make_ca "$certs" test-ca && rel_make_ca "$certs" other-ca &&
  rel_make_leaf "$certs" test-ca signer codesign && rel_make_leaf "$certs" test-ca server server 127.0.0.1 ||
  { echo "FAILED: the test certificates could not be made"; exit 1; }
export ORVANE_TEST_SIGNING_PASSWORD="pass phrase of the test"
openssl pkcs12 -export -in "$certs/signer.pem" -inkey "$certs/signer.key" -certfile "$certs/test-ca.pem" \
  -out "$certs/signer.p12" -passout env:ORVANE_TEST_SIGNING_PASSWORD
openssl pkey -in "$certs/signer.key" -aes256 -passout env:ORVANE_TEST_SIGNING_PASSWORD -out "$certs/signer-enc.key"
printf '%s\n' "$ORVANE_TEST_SIGNING_PASSWORD" >"$certs/password.txt"
printf 'not the password\n' >"$certs/wrong-password.txt"
printf -- '-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydGlmaWNhdGU=\n-----END CERTIFICATE-----\n' >"$certs/garbage.pem"
settings=$scratch/site.settings
# The services at a closed loopback port: the started exe reports nowhere.
rel_settings "$settings" http://127.0.0.1:9

version=1.1.4.1
base=(--product "$REL_PRODUCT" --uninstaller "$REL_UNINSTALLER" --id 1061 --version "$version"
  --release-date 01/09/2022 --mirror http://127.0.0.1:9 --mirror https://127.0.0.2:9/pub/orvane
  --settings "$settings" --build-dir "$REL_BUILD_DIR" --host-build "$REL_HOST_BUILD")
pkcs12=(--pkcs12 "$certs/signer.p12" --password-env ORVANE_TEST_SIGNING_PASSWORD --ca "$certs/test-ca.pem")

# A stand-in osslsigncode before the real one on the PATH: when asked to
# sign it notes whether the password's variable reached it and any private
# key without its password in TMPDIR or in the release's temporary folder;
# with ORVANE_TEST_RELEASE_APPEARS it makes that folder (a release folder
# appearing while the release is made).
real_osslsigncode=$(command -v osslsigncode)
shim=$scratch/shim
mkdir -p "$shim" "$scratch/tmp"
seen=$scratch/signing-seen.txt
cat >"$shim/osslsigncode" <<EOF
#!/usr/bin/env bash
if [ "\${1:-}" = sign ]; then
  {
    [ -z "\${ORVANE_TEST_SIGNING_PASSWORD+set}" ] || echo "the password's variable is in the environment"
    grep -rlE -- '-----BEGIN (RSA |EC )?PRIVATE KEY-----' "$scratch/tmp" "$scratch"/.*partial* 2>/dev/null |
      sed 's/^/a key without its password: /'
  } >>"$seen"
  [ -z "\${ORVANE_TEST_RELEASE_APPEARS:-}" ] || mkdir -p "\$ORVANE_TEST_RELEASE_APPEARS"
fi
exec "$real_osslsigncode" "\$@"
EOF
chmod +x "$shim/osslsigncode"
release_shimmed() { PATH="$shim:$PATH" TMPDIR="$scratch/tmp" bash "$root/scripts/release" "$@"; }
nothing_seen() { [ ! -s "$seen" ] || { sed 's/^/  | /' "$seen"; return 1; }; }

# --- A release signed from PKCS#12 ------------------------------------------------
out=$scratch/release-1
begin=$(date +%s)
release_shimmed "${base[@]}" "${pkcs12[@]}" --out "$out" >"$scratch/release-1.log" 2>&1
rc=$?
echo "timing: the first release took $(($(date +%s) - begin)) s (the release variant's build included)"
check "a signed release from a PKCS#12 file succeeds" [ "$rc" = 0 ] ||
  { tail -n 30 "$scratch/release-1.log" | sed 's/^/  | /'; exit 1; }
sed 's/^/  | /' "$out/release-report.txt"
exe=$out/OrvaneDownloaderSetup.exe
name=$(sed -n 's/.*<download [^>]*name="\([^"]*\)".*/\1/p' "$out/descriptor.xml")
package=$out/package/OrvaneDownloader-$version.exe
has_layout() {
  [ -f "$exe" ] && [ -f "$package" ] && [ -f "$out/symbols/OrvaneDownloaderSetup.exe.debug" ] &&
    [ -f "$out/release-report.txt" ] && [ -f "$out/SHA256SUMS" ] && [ "$(cat "$out/mirror/flag.php")" = 1 ] &&
    cmp -s "$package" "$out/mirror/download/$name"
}
check "the release holds the exe, the package, the mirror tree, symbols, report and SHA-256 list" has_layout
name_form() { [[ $name =~ ^1061_1141_[0-9a-f]{8}/OrvaneDownloader-1\.1\.4\.1\.exe$ ]]; }
check "the download's name is <id>_<version number>_<md5 head>/<package>" name_form
check "the descriptor's URLs point into the mirror tree" \
  grep -qF "value=\"https://127.0.0.2:9/pub/orvane/download/$name\"" "$out/descriptor.xml"
check "the exe carries the release's descriptor" grep -qaF "$name" "$exe"
no_debug() { ! i686-w64-mingw32-objdump -h "$exe" | grep -q ' \.debug_'; }
check "the exe has no debug sections" no_debug
check "... which are kept beside it" bash -c "i686-w64-mingw32-objdump -h '$out/symbols/OrvaneDownloaderSetup.exe.debug' | grep -q ' .debug_info'"
sums_match() {
  (cd "$out" && sha256sum --quiet -c SHA256SUMS) &&
    diff <(cd "$out" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort) \
      <(sed 's/^[0-9a-f]*  //' "$out/SHA256SUMS")
}
check "the SHA-256 list matches and names every file" sums_match
check "the report's first line names a signed release" bash -c "head -n1 '$out/release-report.txt' | grep -q '^Release of Orvane Downloader 1.1.4.1: signed'"
check "the report gives the exe's size and its sections" grep -q '^executable: .*bytes' "$out/release-report.txt"
# The size table: the total against 2 MiB, the sections, and the link map's
# contributors, among them the program's own objects and the C++ library.
size_table_complete() {
  local report=$out/release-report.txt exe_bytes
  exe_bytes=$(stat -c %s "$exe")
  grep -q "^    total: $exe_bytes bytes .* of the 2 MiB limit" "$report" &&
    grep -q '^      \.text ' "$report" && grep -q '^      \.rsrc ' "$report" &&
    sed -n '/largest contributors by library/,/largest contributors by object/p' "$report" |
    grep -q 'libstdc++\.a' &&
    sed -n '/largest contributors by object/,$p' "$report" | grep -q 'liborvane_[a-z0-9_]*\.a(.*\.obj)'
}
check "the report's size table has the total, the sections and the link map's contributors" \
  size_table_complete
osslsigncode verify -CAfile "$certs/test-ca.pem" -in "$exe" >"$scratch/verify.txt" 2>&1
check "the signature verifies against the test CA" grep -q '^Signature verification: ok' "$scratch/verify.txt" ||
  sed 's/^/  | /' "$scratch/verify.txt"
check "... with a SHA-256 digest" grep -qi 'digest algorithm *: *SHA256' "$scratch/verify.txt"
check "... naming the product and the maker's site" \
  bash -c "grep -q 'Orvane Downloader' '$scratch/verify.txt' && grep -q 'https://www.kestro.example/' '$scratch/verify.txt'"
not_verified() { ! osslsigncode verify -CAfile "$certs/other-ca.pem" -in "$exe" >"$scratch/verify-other.txt" 2>&1; }
check "the signature does not verify against another CA" not_verified

wine_prepare || exit 1
xvfb_start || exit 1
probe=$REL_WIN_BUILD/orvane_version_probe.exe
: >"$scratch/version.txt"
WINE_OUTPUT=$scratch/version.txt wine_run 120 "$probe" "$(winepath -w "$exe" 2>/dev/null)"
tr -d '\r' <"$scratch/version.txt" >"$scratch/version-lf.txt"
version_reads() {
  local expected
  for expected in "FixedFileVersion=$version" "FixedProductVersion=$version" "CompanyName=Kestro" \
    "ProductName=Orvane Downloader" "FileVersion=$version" "ProductVersion=$version" \
    "OriginalFilename=OrvaneDownloaderSetup.exe"; do
    grep -qxF "$expected" "$scratch/version-lf.txt" || { echo "    missing: $expected"; return 1; }
  done
}
check "the version resource reads back under Wine" version_reads || sed 's/^/  | /' "$scratch/version-lf.txt"
: >"$scratch/wine.out"
WINE_OUTPUT=$scratch/wine.out wine_start "$exe"
window_opens() { wine_window_id "Orvane Downloader Installer" 300 >/dev/null; }
check "the signed exe starts under Wine (its window opens)" window_opens
wine_cleanup
xvfb_start || exit 1

# --- A PEM certificate with an encrypted key, and an unsigned release --------------
out2=$scratch/release-2
# (The password from its file only: the test's own variable is not passed on.)
(unset ORVANE_TEST_SIGNING_PASSWORD
  release_shimmed "${base[@]}" --cert "$certs/signer.pem" --key "$certs/signer-enc.key" \
    --password-file "$certs/password.txt" --ca "$certs/test-ca.pem" --out "$out2" >"$scratch/release-2.log" 2>&1)
check "a release signed from a PEM certificate and an encrypted key succeeds" [ $? = 0 ] ||
  tail -n 20 "$scratch/release-2.log" | sed 's/^/  | /'
check "both signings: no key without its password on the disk, no password variable exported" nothing_seen
check "... and verifies against the test CA" osslsigncode verify -CAfile "$certs/test-ca.pem" \
  -in "$out2/OrvaneDownloaderSetup.exe" >/dev/null 2>&1
out3=$scratch/release-3
bash "$root/scripts/release" "${base[@]}" --unsigned --out "$out3" >"$scratch/release-3.log" 2>&1
check "an unsigned release succeeds when asked for" [ $? = 0 ] || tail -n 20 "$scratch/release-3.log" | sed 's/^/  | /'
check "... and its report's first line says it is unsigned" \
  bash -c "head -n1 '$out3/release-report.txt' | grep -q '^UNSIGNED RELEASE'"
unsigned_exe() { ! osslsigncode verify -CAfile "$certs/test-ca.pem" -in "$out3/OrvaneDownloaderSetup.exe" >/dev/null 2>&1; }
check "... and its exe carries no signature" unsigned_exe

# --- Bad inputs: each its own error, no release folder --------------------------
odd_product() { # name: a copy of the product with one more file
  rm -rf "$scratch/odd"
  cp -a "$REL_PRODUCT" "$scratch/odd"
  : >"$scratch/odd/$1"
}
settings_without() { grep -v "^$1=" "$settings" >"$scratch/partial.settings"; }
settings_without ORVANE_CDN_DOMAIN
cp "$settings" "$scratch/test.settings"
echo "ORVANE_TLS_CA_FILE=$certs/test-ca.pem" >>"$scratch/test.settings"
eleven=()
for i in $(seq 1 11); do eleven+=(--mirror "http://127.0.0.$i:9"); done
# Each case: the arguments that differ from a good signed release, then the
# error text it must print. "-" before the arguments drops the product.
cases=(
  "product missing|--no-product|--product is missing"
  "product folder absent|--product $scratch/absent|the product folder $scratch/absent does not exist"
  "certificate unreadable|--cert $certs/garbage.pem --key $certs/signer.key --ca $certs/test-ca.pem|is not a PEM certificate (unreadable certificate)"
  "PKCS#12 unreadable|--pkcs12 $certs/garbage.pem --password-env ORVANE_TEST_SIGNING_PASSWORD --ca $certs/test-ca.pem|cannot be read (unreadable certificate)"
  "PKCS#12 wrong password|--pkcs12 $certs/signer.p12 --password-file $certs/wrong-password.txt --ca $certs/test-ca.pem|wrong password for the PKCS#12 file"
  "key wrong password|--cert $certs/signer.pem --key $certs/signer-enc.key --password-file $certs/wrong-password.txt --ca $certs/test-ca.pem|wrong password for the key"
  "key of another certificate|--cert $certs/signer.pem --key $certs/server.key --ca $certs/test-ca.pem|the key does not belong to the certificate"
  "certificate not for code signing|--cert $certs/server.pem --key $certs/server.key --ca $certs/test-ca.pem|is not for code signing"
  "password on the command line|--password secret|a password is never taken on the command line"
  "no certificate, not --unsigned|--no-signing|no code-signing certificate"
  "device name in the product|--odd CON.txt|a file name the archive cannot hold: \"CON.txt\" is a Windows device name"
  "superscript device name in the product|--odd COM¹.txt|a file name the archive cannot hold: \"COM¹.txt\" is a Windows device name"
  "stream name in the product|--odd a:b|a file name the archive cannot hold: \"a:b\" has one of"
  "name ending in a dot|--odd readme.|a file name the archive cannot hold: \"readme.\" ends with a dot"
  "mirror not http(s)|--mirror ftp://127.0.0.3/x|mirror \"ftp://127.0.0.3/x\" is not an http:// or https:// URL"
  "mirror with a query|--mirror http://127.0.0.3/x?y=1|has a blank, a control character, '?'"
  "mirror with a bad port|--mirror http://127.0.0.3:99999|port 99999 is not between 1 and 65535"
  "mirror without a host|--mirror https:///pub|names no well-formed host"
  "eleven mirrors|--eleven|11 mirrors given; the setup reads at most 10"
  "settings missing a variable|--settings $scratch/partial.settings|lacks ORVANE_CDN_DOMAIN"
  "settings with a test setting|--settings $scratch/test.settings|ORVANE_TLS_CA_FILE is a test setting"
  "bad version|--version 1.2.3|--version \"1.2.3\" is not four numbers"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r label extra expected <<<"$entry"
  args=("${base[@]}")
  sign=("${pkcs12[@]}")
  read -ra more <<<"$extra"
  case ${more[0]} in
    --no-product) args=("${args[@]:2}"); more=() ;;
    --no-signing) sign=(); more=() ;;
    --odd) odd_product "${extra#--odd }"; args=(--product "$scratch/odd" "${args[@]:2}"); more=() ;;
    --eleven) args=("${args[@]:0:10}" "${args[@]:14}" "${eleven[@]}"); more=() ;;
    --cert | --pkcs12) sign=() ;;
    --settings) args=("${args[@]:0:14}" "${args[@]:16}") ;;
    --version) args=("${args[@]:0:6}" "${args[@]:8}") ;;
  esac
  out_bad=$scratch/bad-release
  bash "$root/scripts/release" "${args[@]}" "${sign[@]}" "${more[@]}" --out "$out_bad" >"$scratch/bad.log" 2>&1
  rc=$?
  nothing_left() { [ ! -e "$out_bad" ] && [ -z "$(find "$scratch" -maxdepth 1 -name '.bad-release.partial*')" ]; }
  if [ "$rc" != 0 ] && grep -qF -- "$expected" "$scratch/bad.log" && nothing_left; then
    echo "ok: bad input, $label: \"$(grep -m1 'error:' "$scratch/bad.log" | sed 's/.*error: //')\""
  else
    echo "FAILED: bad input, $label (exit $rc, expected \"$expected\")"
    sed 's/^/  | /' "$scratch/bad.log" | tail -n 5
    failures=$((failures + 1))
  fi
done

# A failure after the package and the build: the signature is checked
# against a CA that did not issue it. Nothing of the release remains.
out_late=$scratch/late-release
bash "$root/scripts/release" "${base[@]}" --pkcs12 "$certs/signer.p12" --password-env ORVANE_TEST_SIGNING_PASSWORD \
  --ca "$certs/other-ca.pem" --out "$out_late" >"$scratch/late.log" 2>&1
rc=$?
late_failed() {
  [ "$rc" != 0 ] && grep -q 'the signature does not verify against' "$scratch/late.log" && [ ! -e "$out_late" ] &&
    [ -z "$(find "$scratch" -maxdepth 1 -name '.late-release.partial*')" ]
}
check "a signature that does not verify against the given CA fails the release and leaves nothing" late_failed ||
  tail -n 5 "$scratch/late.log" | sed 's/^/  | /'
# A release folder that appears while the release is made (here: while it
# is signed) is never replaced, not even an empty one.
appeared=$scratch/appeared-release
ORVANE_TEST_RELEASE_APPEARS=$appeared release_shimmed "${base[@]}" "${pkcs12[@]}" --out "$appeared" \
  >"$scratch/appeared.log" 2>&1
rc=$?
left_alone() {
  [ "$rc" != 0 ] && grep -q 'appeared while the release was made' "$scratch/appeared.log" &&
    [ -d "$appeared" ] && [ -z "$(ls -A "$appeared")" ] &&
    [ -z "$(find "$scratch" -maxdepth 1 -name '.appeared-release.partial*')" ]
}
check "a release folder that appeared during the build is refused and left as it was" left_alone ||
  tail -n 5 "$scratch/appeared.log" | sed 's/^/  | /'
cp "$out/release-report.txt" "$scratch/report-before.txt"
bash "$root/scripts/release" "${base[@]}" --unsigned --out "$out" >"$scratch/again.log" 2>&1
rc=$?
kept() { [ "$rc" != 0 ] && grep -q 'never overwritten' "$scratch/again.log" && cmp -s "$scratch/report-before.txt" "$out/release-report.txt"; }
check "an existing release folder is never overwritten" kept

[ "$failures" -eq 0 ]
