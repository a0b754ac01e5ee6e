# Site-specific values compiled into OrvaneProductConfig. The defaults use
# reserved .example domains; test and demo builds point them at loopback
# stand-ins. Each is a base address (scheme and host, optionally a port) or a
# plain text, as its description says.
set(ORVANE_WEB_BASE_URL "https://www.orvane-downloader.example" CACHE STRING
    "Scheme and host of the product's web site (privacy, terms, homepage, thank-you pages)")
set(ORVANE_WEB_DOMAIN "orvane-downloader.example" CACHE STRING
    "The product's web domain (statistics, download site name, publisher)")
set(ORVANE_STATS_BASE_URL "https://stats.orvane-downloader.example" CACHE STRING
    "Scheme and host of the statistics service")
set(ORVANE_USERINFO_BASE_URL "https://user.kestro.example" CACHE STRING
    "Scheme and host of the maker's user-information service")
set(ORVANE_MAKER_HOMEPAGE "https://www.kestro.example/" CACHE STRING
    "The maker's home page")
set(ORVANE_CDN_DOMAIN "cdn.orvane-downloader.example" CACHE STRING
    "Host name recorded for the fallback mirror")
set(ORVANE_FALLBACK_MATCH_CDN "cdn.orvane-downloader.example" CACHE STRING
    "Substring that marks a URL of the CDN fallback family")
set(ORVANE_FALLBACK_MATCH_STORAGE "storage.cloud.example" CACHE STRING
    "Substring that marks a URL on the cloud provider's storage")
set(ORVANE_FALLBACK_MATCH_PRIMARY "dl.kestro.example" CACHE STRING
    "Substring that marks a URL on the maker's primary download server")
set(ORVANE_DOWNLOAD_SITE_NAME "orvane-downloader.example" CACHE STRING
    "Site name placed into the download-failed text")
# The names of the site values above, in this order (a release gives each).
set(ORVANE_SITE_SETTING_NAMES
    ORVANE_WEB_BASE_URL ORVANE_WEB_DOMAIN ORVANE_STATS_BASE_URL ORVANE_USERINFO_BASE_URL
    ORVANE_MAKER_HOMEPAGE ORVANE_CDN_DOMAIN ORVANE_FALLBACK_MATCH_CDN ORVANE_FALLBACK_MATCH_STORAGE
    ORVANE_FALLBACK_MATCH_PRIMARY ORVANE_DOWNLOAD_SITE_NAME)
# Test setting, not a site value: a PEM file of CA certificates that the
# download engine trusts for HTTPS instead of the system's roots (a test CA
# for loopback mirrors). Empty, the default, for every shipped build.
# Verification of the peer and its host name stays on whatever it holds.
set(ORVANE_TLS_CA_FILE "" CACHE STRING
    "Test setting: CA file (PEM) the download engine trusts instead of the system roots; empty in products")
