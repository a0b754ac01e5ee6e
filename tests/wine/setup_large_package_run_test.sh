#!/usr/bin/env bash
# A package whose archive is above 500 MiB, so the unpacking takes the file
# path's lines, installs in the 32-bit setup under Wine byte for byte (the
# longest scenario: several minutes where 32-bit code is emulated). The
# setup (the loopback variant of the product exe, large-address-aware) is
# left to its countdown; the sample product plus RUN_DATA_MIB MiB of random
# bytes (default 505: the archive is then about 505 MiB, above 524,288,000
# bytes) is downloaded from the five loopback mirrors, verified, unpacked
# and started. The archive stores its files uncompressed (7z method Copy):
# the file path is chosen by the archive's size, and random bytes would not
# compress anyway, so the package is made in seconds instead of minutes of
# LZMA; the compressed methods are the other scenarios' and the unit tests'.
# The peak resident memory of the setup's process is sampled
# from /proc while it runs (where 32-bit code is emulated this includes the
# emulator's own share) and printed beside the archive's size.
#
# The shared sample package is rebuilt with the large payload for this run
# and removed afterwards, so the next scenario packs its own small one again.
# Usage: bash tests/wine/setup_large_package_run_test.sh
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export RUN_DATA_MIB=${RUN_DATA_MIB:-505} RUN_DATA_STORED=1
source "$root/tests/wine/setup_run_prologue.sh"
rm -f "$RUN_PACKAGE"
trap 'run_stop; wine_cleanup; rm -f "$(wine_documents)/KesDebugConfig.ini" "$RUN_PACKAGE"' EXIT
begin=$(date +%s)
run_scenario_begin
place=$("$RUN_HOST_BUILD/tools/orvane-pack" --inspect "$RUN_PACKAGE" |
  sed -n 's/^archive: offset \([0-9]*\), size \([0-9]*\)$/\1 \2/p')
read -r archive_offset archive_size <<<"$place"
check "the archive is above 524,288,000 bytes ($archive_size)" [ "${archive_size:-0}" -gt 524288000 ]
run_start_mirrors || exit 1
built=$(date +%s)

# The highest VmHWM of the setup's processes while it runs, in KiB.
peak_file=$RUN_DIR/large-peak.txt
echo 0 >"$peak_file"
sample_peak() {
  local peak=0 pid hwm
  while :; do
    for pid in $(pgrep -f 'OrvaneDownloaderSetup\.exe' || true); do
      hwm=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB$/\1/p' "/proc/$pid/status" 2>/dev/null)
      [ -n "$hwm" ] && [ "$hwm" -gt "$peak" ] && peak=$hwm && echo "$peak" >"$peak_file"
    done
    sleep 0.5
  done
}
sample_peak &
sampler=$!

run_start_setup
check "the setup window opens" run_wait_log "Read Setup Cfg Flag" 300 || exit 1
check "the installation starts by itself" run_wait_log "OnBtnInstall(OnInstall)" 120 || exit 1
started=$(date +%s)
check "the download finishes" run_wait_log "Begin install..." 1200 || exit 1
downloaded=$(date +%s)
check "the archive takes the file path's lines" run_wait_log "Unpack file use File." 300
check "the product is started" run_wait_log "Run Kes!!!" 1800
installed=$(date +%s)
check "the setup ends by itself" wine_wait 300
kill "$sampler" 2>/dev/null
wait "$sampler" 2>/dev/null

same_files() {
  local file ok=0
  while IFS= read -r -d '' file; do
    cmp -s "$RUN_BUILD/samples/product/$file" "$RUN_FOLDER/$file" || { echo "    differs or missing: $file"; ok=1; }
  done < <(cd "$RUN_BUILD/samples/product" && find . -type f -printf '%P\0')
  return $ok
}
check "the sample's files are in the program folder" same_files
# The random payload against what 7zz reads from the archive in the package.
same_data() {
  local packed installed
  dd if="$RUN_PACKAGE" of="$RUN_DIR/large.7z" bs=1M iflag=skip_bytes,count_bytes \
    skip="$archive_offset" count="$archive_size" status=none
  packed=$(7zz e -so "$RUN_DIR/large.7z" data/sample-data.bin 2>/dev/null | md5sum | cut -d' ' -f1)
  rm -f "$RUN_DIR/large.7z"
  installed=$(md5sum <"$RUN_FOLDER/data/sample-data.bin" | cut -d' ' -f1)
  [ "$(stat -c %s "$RUN_FOLDER/data/sample-data.bin" 2>/dev/null)" = $((RUN_DATA_MIB * 1048576)) ] &&
    [ "$packed" = "$installed" ]
}
check "data/sample-data.bin byte for byte ($RUN_DATA_MIB MiB)" same_data
no_copy() { ! tr -d '\r' <"$RUN_LOG" | grep -qE "Open file 7z error|begin run WriteFile"; }
check "the log shows no copy of the archive" no_copy
check "uninstall.exe beside them" [ -s "$RUN_FOLDER/uninstall.exe" ]

peak=$(cat "$peak_file")
echo "archive: $((archive_size / 1048576)) MiB; setup's peak resident memory: $((peak / 1024)) MiB"
echo "timing: build $((built - begin)) s, download $((downloaded - started)) s," \
  "unpack and start $((installed - downloaded)) s, whole run $((installed - built)) s"
if [ "$failures" -ne 0 ]; then
  tr -d '\r' <"$RUN_LOG" | tail -n 30 | sed 's/^/  | /'
fi
[ "$failures" -eq 0 ]
