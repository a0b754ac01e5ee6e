/*
 * Checks that MakePageLink adds the campaign fields and the client fields taken from
 * PageLinkParams to a page address. ExampleParams fills every field, so each test clears what it
 * wants left out. The thank-you case expects app_from, client_e and client_t because origin,
 * e-mail and token are set. The option-link case clears them and expects them gone. In both, the
 * address's own v parameter ends up last in the query.
 */
#include "setup/page_link.h"

#include <gtest/gtest.h>

#include <string>

#include "config/product_answers.h"
#include "config/product_config.h"
#include "system/site_settings.h"

namespace {

// Every field is set here, so a test only clears the ones it wants absent from the link.
PageLinkParams ExampleParams() {
  PageLinkParams params;
  params.machineId = "00-1a-2b-3c-4d-5e:08-60-6e-11-22-33";
  params.email = "user@example.com";
  params.token = "tok123";
  params.campaign = MakeCampaignInfo(*GetProductConfig(), false, "1.1.4.1");
  params.appFrom = "official";
  return params;
}

TEST(PageLinkTest, ThankYouAddressOfTheExample) {
  // A new 32-bit installation of 1.1.4.1 from the official setup, with an
  // e-mail and a token known.
  const std::string address = GetThankYouUrl(*GetProductConfig(), false, false) + "1.1.4.1";
  EXPECT_EQ(MakePageLink(address, ExampleParams(), true, kCampaignThankYou),
            std::string(site::kWebBaseUrl) +
                "/thanks-for-installing-orvane-downloader?"
                "app_from=official&c_app_from=official&"
                "c_bm=orvane&c_app=orvane_downloader&c_sys=x86&c_dt=popup&c_wh=install&"
                "c_ad=orvane_orvane_downloader_thankyou&c_ver=1141&"
                "client_m=MDAtMWEtMmItM2MtNGQtNWU6MDgtNjAtNmUtMTEtMjItMzM%3D&"
                "client_e=dXNlckBleGFtcGxlLmNvbQ%3D%3D&client_t=tok123&"
                "soft=orvane_client&ad=orvane_client_thankyou&downloadmode=1&v=1.1.4.1");
}

// With e-mail, token and origin cleared, the expected link has no app_from, c_app_from, client_e
// or client_t. Passing false and kCampaignPlain gives c_dt=click and the plain c_ad.
TEST(PageLinkTest, OptionLinksAreClicksWithThePlainCampaign) {
  PageLinkParams params = ExampleParams();
  params.email.clear();
  params.token.clear();
  params.appFrom.clear();
  EXPECT_EQ(MakePageLink("https://w.example/terms?v=1.1.4.1", params, false, kCampaignPlain),
            "https://w.example/terms?"
            "c_bm=orvane&c_app=orvane_downloader&c_sys=x86&c_dt=click&c_wh=install&"
            "c_ad=orvane_orvane_downloader&c_ver=1141&"
            "client_m=MDAtMWEtMmItM2MtNGQtNWU6MDgtNjAtNmUtMTEtMjItMzM%3D&v=1.1.4.1");
}

}  // namespace
