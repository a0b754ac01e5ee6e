# shellcheck shell=bash
# What the release tests share; source it after setting `root`:
#   rel_make_ca DIR NAME             a CA: DIR/NAME.pem, DIR/NAME.key
#   rel_make_leaf DIR CA NAME KIND [IP...]  a certificate of CA for code signing
#                                    (KIND codesign) or a server (KIND server,
#                                    the IPs as its names): DIR/NAME.pem, .key
#   rel_settings FILE SERVICES_URL   a site-settings file with every variable,
#                                    the statistics and user information at
#                                    SERVICES_URL
#   rel_sample_inputs                REL_PRODUCT, REL_UNINSTALLER: the sample
#                                    product of the Windows build (built here)
#   rel_wine_trust_ca PEM            trust a CA inside the Wine prefix only (the
#                                    machine's Root store in the prefix's
#                                    registry); rel_wine_untrust_ca removes it
#   rel_nginx_start DIR CONF_BODY    stock nginx as this test's own process, its
#                                    configuration, logs and temporary files in
#                                    DIR; CONF_BODY is the inside of "http {}"
#   rel_nginx_stop
# Certificates name no revocation source (no CRL distribution point, no
# OCSP address), as many private and company CAs do.

REL_WIN_BUILD=${REL_WIN_BUILD:-$root/build/win32}
REL_HOST_BUILD=${ORVANE_HOST_BUILD:-$root/build/host}
# The releases are variants of the product's Windows build: only their
# settings and resources are compiled, the rest is the product's objects.
REL_BUILD_DIR=$REL_WIN_BUILD
rel_nginx_pid=""
rel_trusted_thumbprint=""

rel_make_ca() { # dir name
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1/$2.key" -out "$1/$2.pem" -days 3 \
    -subj "/O=Kestro Test/CN=$2" -addext basicConstraints=critical,CA:TRUE \
    -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
}

rel_make_leaf() { # dir ca name kind [ip...]
  local dir=$1 ca=$2 name=$3 kind=$4 ext
  shift 4
  if [ "$kind" = codesign ]; then
    ext=$'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n'
  else
    local sans="" ip
    # Each address also as a DNS name: Wine's SSL policy compares the host
    # with the DNS names of the certificate only.
    for ip in "$@"; do sans+="${sans:+,}IP:$ip,DNS:$ip"; done
    ext=$'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n'
    ext+="subjectAltName=$sans"$'\n'
  fi
  openssl req -newkey rsa:2048 -nodes -keyout "$dir/$name.key" -out "$dir/$name.csr" \
    -subj "/O=Kestro/CN=$name" 2>/dev/null &&
    openssl x509 -req -in "$dir/$name.csr" -CA "$dir/$ca.pem" -CAkey "$dir/$ca.key" \
      -set_serial "0x$(openssl rand -hex 8)" -days 3 -out "$dir/$name.pem" \
      -extfile <(printf '%s' "$ext") 2>/dev/null
}

rel_settings() { # file services-url
  cat >"$1" <<EOF
# Site settings of a test release.
ORVANE_WEB_BASE_URL=https://www.orvane-downloader.example
ORVANE_WEB_DOMAIN=orvane-downloader.example
ORVANE_STATS_BASE_URL=$2
ORVANE_USERINFO_BASE_URL=$2
ORVANE_MAKER_HOMEPAGE=https://www.kestro.example/
ORVANE_CDN_DOMAIN=cdn.orvane-downloader.example
ORVANE_FALLBACK_MATCH_CDN=cdn.orvane-downloader.example
ORVANE_FALLBACK_MATCH_STORAGE=storage.cloud.example
ORVANE_FALLBACK_MATCH_PRIMARY=dl.kestro.example
ORVANE_DOWNLOAD_SITE_NAME=orvane-downloader.example
EOF
}

# The sample product's programs come from the Windows build, the release
# tools from the host build.
rel_sample_inputs() {
  cmake --build "$REL_WIN_BUILD" -j "$(nproc)" --target sample_product orvane_version_probe \
    >/dev/null 2>&1 || { echo "FAILED: the sample product could not be built in $REL_WIN_BUILD"; return 1; }
  REL_PRODUCT=$REL_WIN_BUILD/samples/product
  REL_UNINSTALLER=$REL_WIN_BUILD/samples/uninstall.exe
  local tool
  for tool in orvane-pack orvane-descriptor orvane-fetch orvane-mirror; do
    [ -x "$REL_HOST_BUILD/tools/$tool" ] ||
      { echo "FAILED: $REL_HOST_BUILD/tools/$tool missing (scripts/build host)"; return 1; }
  done
}

# The registry form of a certificate in a system store: one serialized
# property, the encoded certificate (property 32), under its SHA-1
# thumbprint.
rel_wine_trust_ca() { # pem
  local der hex length thumb reg
  der=$(mktemp) reg=$(mktemp --suffix .reg)
  openssl x509 -in "$1" -outform DER -out "$der"
  length=$(stat -c %s "$der")
  thumb=$(openssl x509 -in "$1" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g')
  hex=$( {
    printf '\x20\x00\x00\x00\x01\x00\x00\x00'
    printf "\\x$(printf %02x $((length & 255)))\\x$(printf %02x $((length >> 8 & 255)))"
    printf "\\x$(printf %02x $((length >> 16 & 255)))\\x$(printf %02x $((length >> 24 & 255)))"
    cat "$der"
  } | od -An -v -tx1 | tr -s ' \n' ',' | sed 's/^,//; s/,$//')
  # The machine's Root store (the setup builds chains with the local
  # machine's engine), in both registry views: the 32-bit setup reads its own.
  {
    printf 'REGEDIT4\n\n'
    printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\%s]\n"Blob"=hex:%s\n\n' \
      "$thumb" "$hex"
    printf '[HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Microsoft\\SystemCertificates\\Root\\Certificates\\%s]\n"Blob"=hex:%s\n' \
      "$thumb" "$hex"
  } >"$reg"
  wine reg import "$(winepath -w "$reg" 2>/dev/null)" >/dev/null 2>&1
  local rc=$?
  rm -f "$der" "$reg"
  [ "$rc" = 0 ] || return 1
  rel_trusted_thumbprint=$thumb
  wine_reg_query "HKLM\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\$thumb" /v Blob | grep -q REG_BINARY
}

rel_wine_untrust_ca() {
  [ -n "$rel_trusted_thumbprint" ] || return 0
  local view
  for view in "" "Wow6432Node\\"; do
    wine reg delete "HKLM\\Software\\${view}Microsoft\\SystemCertificates\\Root\\Certificates\\$rel_trusted_thumbprint" \
      /f >/dev/null 2>&1 || true
  done
  rel_trusted_thumbprint=""
}

rel_nginx_start() { # dir conf-body
  local dir=$1 i
  mkdir -p "$dir/temp"
  cat >"$dir/nginx.conf" <<EOF
daemon off;
master_process off;
worker_processes 1;
pid $dir/nginx.pid;
error_log $dir/error.log info;
events { worker_connections 256; }
http {
  client_body_temp_path $dir/temp/body;
  proxy_temp_path $dir/temp/proxy;
  fastcgi_temp_path $dir/temp/fastcgi;
  uwsgi_temp_path $dir/temp/uwsgi;
  scgi_temp_path $dir/temp/scgi;
  default_type application/octet-stream;
  types { text/plain php; }
  log_format ranges '\$server_addr:\$server_port \$request_method \$uri \$status \$body_bytes_sent "\$http_range"';
$2
}
EOF
  nginx -t -p "$dir" -e "$dir/error.log" -c "$dir/nginx.conf" >"$dir/check.log" 2>&1 ||
    { echo "nginx refused its configuration:"; cat "$dir/check.log"; return 1; }
  nginx -p "$dir" -e "$dir/error.log" -c "$dir/nginx.conf" >"$dir/nginx.out" 2>&1 &
  rel_nginx_pid=$!
  for i in $(seq 1 100); do
    [ -s "$dir/nginx.pid" ] && return 0
    kill -0 "$rel_nginx_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "nginx did not start:"; tail -n 5 "$dir/error.log"
  return 1
}

rel_nginx_stop() {
  [ -n "$rel_nginx_pid" ] || return 0
  kill "$rel_nginx_pid" 2>/dev/null || true
  wait "$rel_nginx_pid" 2>/dev/null || true
  rel_nginx_pid=""
}
