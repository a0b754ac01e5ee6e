/*
 * Checks the functions that insert query parameters into web addresses: client identity, campaign
 * tracking and source. Each function puts its parameters right behind every "?" in the address,
 * ahead of whatever followed, and adds a "?" when there is none. A last test checks how a
 * CampaignInfo is built from a product configuration.
 */
#include "setup/web_params.h"

#include <gtest/gtest.h>

#include <string>

#include "config/product_config.h"
#include "unit/config/test_product_config.h"

namespace {

// client_m is always added, even when empty. client_e is added only for a non-empty email and
// client_t only for a non-empty token. The machine id and the email travel as Base64 with "+", "/"
// and "=" written as %2B, %2F and %3D, while the token is copied as it is. "&" follows the
// parameters only when text came after the "?", so the empty address gives "?client_m=".
TEST(WebParamsTest, ClientParams) {
  const struct {
    const char* address;
    const char* machineId;
    const char* email;
    const char* token;
    const char* expected;
  } kCases[] = {
      // Base64 "+", "/" and "=" travel URL-encoded.
      {"https://w.example/p", ">>>?\?\?!", "", "",
       "https://w.example/p?client_m=Pj4%2BPz8%2FIQ%3D%3D"},
      {"https://w.example/p?v=1", "00-1a-2b-3c-4d-5e", "", "",
       "https://w.example/p?client_m=MDAtMWEtMmItM2MtNGQtNWU%3D&v=1"},
      {"https://w.example/p?v=1", "", "a@b.example", "",
       "https://w.example/p?client_m=&client_e=YUBiLmV4YW1wbGU%3D&v=1"},
      // The token goes as it is.
      {"https://w.example/p", "", "", "t k+n", "https://w.example/p?client_m=&client_t=t k+n"},
      // Every "?" takes the parameters.
      {"a?b?c", "", "", "t", "a?client_m=&client_t=t&b?client_m=&client_t=t&c"},
      {"", "", "", "", "?client_m="},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(AddClientParams(c.address, c.machineId, c.email, c.token), c.expected) << c.address;
  }
}

TEST(WebParamsTest, CampaignParams) {
  CampaignInfo x86;
  x86.brand = "br";
  x86.appCode = "app";
  x86.versionText = "1.0.0.0";
  // A copy of x86 that differs only in edition, mode and version, so each of those parameters can
  // be told apart in the expected strings.
  CampaignInfo x64Uninstall = x86;
  x64Uninstall.is64Edition = true;
  x64Uninstall.installMode = false;
  x64Uninstall.versionText = "10.2";

  const struct {
    const char* address;
    const CampaignInfo* info;
    bool popup;
    int kind;
    const char* extra;
    const char* expected;
  } kCases[] = {
      {"u?v=1", &x86, true, kCampaignThankYou, "",
       "u?c_bm=br&c_app=app&c_sys=x86&c_dt=popup&c_wh=install&c_ad=br_app_thankyou&c_ver=1000&v=1"},
      {"u?v=1", &x86, false, kCampaignLegacy, "",
       "u?c_bm=br&c_app=app&c_sys=x86&c_dt=click&c_wh=install&c_ad=br_app_intsall_old&c_ver=1000&"
       "v=1"},
      {"u?v=1", &x64Uninstall, false, kCampaignExtra, "survey",
       "u?c_bm=br&c_app=app&c_sys=x64&c_dt=click&c_wh=uninstall&c_ad=br_app_survey&c_ver=102&v=1"},
      {"u?v=1", &x86, false, kCampaignPlain, "ignored",
       "u?c_bm=br&c_app=app&c_sys=x86&c_dt=click&c_wh=install&c_ad=br_app&c_ver=1000&v=1"},
      {"u?v=1", &x86, false, 7, "ignored",
       "u?c_bm=br&c_app=app&c_sys=x86&c_dt=click&c_wh=install&c_ad=br_app&c_ver=1000&v=1"},
      // An address with its own c_ad keeps it and gets no second one.
      {"u?v=1&c_ad=mine", &x86, true, kCampaignThankYou, "",
       "u?c_bm=br&c_app=app&c_sys=x86&c_dt=popup&c_wh=install&c_ver=1000&v=1&c_ad=mine"},
      // "c_ad=" not behind "&" does not count as the address's own.
      {"u?c_ad=first", &x86, true, kCampaignThankYou, "",
       "u?c_bm=br&c_app=app&c_sys=x86&c_dt=popup&c_wh=install&c_ad=br_app_thankyou&c_ver=1000&"
       "c_ad=first"},
      // Without "?" one is added first, so the parameters end with "&".
      {"u", &x86, true, kCampaignThankYou, "",
       "u?c_bm=br&c_app=app&c_sys=x86&c_dt=popup&c_wh=install&c_ad=br_app_thankyou&c_ver=1000&"},
  };
  // Unlike the client parameters, these always end with "&", so an address with no query of its
  // own gets a trailing one.
  for (const auto& c : kCases) {
    EXPECT_EQ(AddCampaignParams(c.address, *c.info, c.popup, c.kind, c.extra), c.expected)
        << c.address << " kind " << c.kind;
  }
}

// An empty appFrom leaves the address untouched. Otherwise app_from and c_app_from, both with the
// same value, go behind every "?", with "&" only when text follows.
TEST(WebParamsTest, AppFromParam) {
  const struct {
    const char* address;
    const char* appFrom;
    const char* expected;
  } kCases[] = {
      {"u?v=1", "", "u?v=1"},
      {"u", "official", "u?app_from=official&c_app_from=official"},
      {"u?v=1", "official", "u?app_from=official&c_app_from=official&v=1"},
      {"u?a?b", "x", "u?app_from=x&c_app_from=x&a?app_from=x&c_app_from=x&b"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(AddAppFromParam(c.address, c.appFrom), c.expected) << c.address << " " << c.appFrom;
  }
}

// Only ASCII letters are lowered: the two-byte UTF-8 character passes through unchanged while "Z"
// becomes "z". The flag argument sets is64Edition, installMode comes out true, and the version
// text is kept as given.
TEST(WebParamsTest, CampaignInfoLowerCasesAsciiOnly) {
  TestProductConfig config;
  config.brand = "BrAnD \xC3\x84Z";
  const CampaignInfo info = MakeCampaignInfo(config, true, "2.0");
  EXPECT_EQ(info.brand, "brand \xC3\x84z");
  EXPECT_EQ(info.appCode, "test_product");
  EXPECT_TRUE(info.is64Edition);
  EXPECT_TRUE(info.installMode);
  EXPECT_EQ(info.versionText, "2.0");
}

}  // namespace
