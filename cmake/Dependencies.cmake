# Third-party libraries. The host build takes Debian's packages; the Windows
# builds take the static libraries that scripts/bootstrap cross-built into the
# cache (ORVANE_WIN32_PREFIX).
set(ORVANE_CACHE "$ENV{HOME}/.cache/orvane-setup" CACHE PATH "Cache of fetched sources and cross-built libraries")
if(DEFINED ENV{ORVANE_CACHE})
  set(ORVANE_CACHE "$ENV{ORVANE_CACHE}" CACHE PATH "" FORCE)
endif()

if(ORVANE_WIN32)
  set(ORVANE_WIN32_PREFIX "${ORVANE_CACHE}/win32")
  if(NOT EXISTS "${ORVANE_WIN32_PREFIX}/lib/libgtest.a")
    message(FATAL_ERROR "Cross-built libraries missing in ${ORVANE_WIN32_PREFIX}: run scripts/bootstrap")
  endif()
  # Boost is used header-only; bootstrap links Debian's headers into the prefix
  # so the cross compiler sees them without the rest of the host's headers.
  add_library(orvane_boost INTERFACE)
  target_include_directories(orvane_boost SYSTEM INTERFACE "${ORVANE_WIN32_PREFIX}/include/boost-root")
  add_library(Boost::boost ALIAS orvane_boost)
  add_library(orvane_gtest STATIC IMPORTED)
  set_target_properties(orvane_gtest PROPERTIES
    IMPORTED_LOCATION "${ORVANE_WIN32_PREFIX}/lib/libgtest.a"
    INTERFACE_INCLUDE_DIRECTORIES "${ORVANE_WIN32_PREFIX}/include")
  add_library(orvane_gtest_main STATIC IMPORTED)
  set_target_properties(orvane_gtest_main PROPERTIES
    IMPORTED_LOCATION "${ORVANE_WIN32_PREFIX}/lib/libgtest_main.a"
    INTERFACE_LINK_LIBRARIES orvane_gtest)
  add_library(GTest::gtest ALIAS orvane_gtest)
  add_library(GTest::gtest_main ALIAS orvane_gtest_main)

  # libcurl with only what the setup uses (scripts/bootstrap, libcurl-http).
  set(ORVANE_CURL_PREFIX "${ORVANE_WIN32_PREFIX}/libcurl-http")
  if(NOT EXISTS "${ORVANE_CURL_PREFIX}/lib/libcurl.a")
    message(FATAL_ERROR "libcurl missing in ${ORVANE_CURL_PREFIX}: run scripts/bootstrap")
  endif()
  add_library(orvane_curl STATIC IMPORTED)
  set_target_properties(orvane_curl PROPERTIES
    IMPORTED_LOCATION "${ORVANE_CURL_PREFIX}/lib/libcurl.a"
    INTERFACE_INCLUDE_DIRECTORIES "${ORVANE_CURL_PREFIX}/include"
    INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
    INTERFACE_LINK_LIBRARIES "ws2_32;advapi32")
  # Its crypt32, bcrypt and secur32 calls go through the setup's lazily bound
  # imports (src/system/win32/lazy_imports.inc).
  add_library(CURL::libcurl ALIAS orvane_curl)

  add_library(orvane_cjson STATIC IMPORTED)
  set_target_properties(orvane_cjson PROPERTIES
    IMPORTED_LOCATION "${ORVANE_WIN32_PREFIX}/lib/libcjson.a"
    INTERFACE_INCLUDE_DIRECTORIES "${ORVANE_WIN32_PREFIX}/include")
  add_library(orvane::cjson ALIAS orvane_cjson)

  add_library(orvane_minizip STATIC IMPORTED)
  set_target_properties(orvane_minizip PROPERTIES
    IMPORTED_LOCATION "${ORVANE_WIN32_PREFIX}/lib/libminizip.a"
    INTERFACE_INCLUDE_DIRECTORIES "${ORVANE_WIN32_PREFIX}/include"
    INTERFACE_LINK_LIBRARIES z)
  add_library(orvane::minizip ALIAS orvane_minizip)
else()
  find_package(Boost 1.74 REQUIRED)  # header-only parts
  find_package(GTest REQUIRED)
  find_package(CURL REQUIRED)
  find_package(OpenSSL REQUIRED)  # the CA store shared by libcurl's transfers
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(CJSON REQUIRED IMPORTED_TARGET libcjson)
  add_library(orvane::cjson ALIAS PkgConfig::CJSON)
  pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
  add_library(orvane::minizip ALIAS PkgConfig::MINIZIP)
  find_package(Threads REQUIRED)
endif()

# The 7z C decoder, compiled from the sources bootstrap fetched.
set(ORVANE_7Z_C_DIR "${ORVANE_CACHE}/7z-c" CACHE PATH "C folder of the 7-Zip decoder sources")
set(ORVANE_BZIP2_DIR "${ORVANE_CACHE}/bzip2-src" CACHE PATH "Folder of the bzip2 library sources")
