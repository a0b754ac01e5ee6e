// The tracking parameters of the product's web pages (the thank-you page, the
// licence and privacy links), URL- and Base64-encoded (system/text_encoding.h).
// Pure functions: the caller gathers the machine's values and passes them in.
//
// Each builder makes a parameter text and puts it in front of the address's
// own query by replacing every "?" of the address; an address without "?"
// gets the parameters appended instead.
#pragma once
#include <string>

#include "config/product_config.h"
#include "system/text_encoding.h"

// "client_m" (the machine identifier), "client_e" (the registered e-mail, when
// not empty), both Base64 and then URL encoded, and "client_t" (the user token
// as it is, when not empty).
std::string AddClientParams(const std::string& address, const std::string& machineId,
                            const std::string& email, const std::string& token);

// What the campaign parameters tell about this setup.
struct CampaignInfo {
  std::string brand;    // lower case
  std::string appCode;  // lower case
  bool is64Edition = false;
  bool installMode = true;  // false: the uninstaller
  std::string versionText;  // "1.1.4.1"; sent without its dots
};

// Brand and application code of `config`, lower-cased as the C locale does.
CampaignInfo MakeCampaignInfo(const IProductConfig& config, bool is64Edition,
                              const std::string& versionText);

// Values of the campaign kind: the suffix of "c_ad".
constexpr int kCampaignPlain = 0;     // no suffix
constexpr int kCampaignThankYou = 1;  // "_thankyou"
constexpr int kCampaignLegacy = 2;    // "_intsall_old" (the service's spelling)
constexpr int kCampaignExtra = 3;     // "_" + extra

// "c_bm", "c_app", "c_sys", "c_dt" (popup or click), "c_wh", "c_ad" (unless the
// address already carries "&c_ad=") and "c_ver". An address without "?" gets
// one first, so the result then ends with "&".
std::string AddCampaignParams(const std::string& address, const CampaignInfo& info, bool popup,
                              int kind, const std::string& extra);

// "app_from" and "c_app_from", both `appFrom`; the address unchanged when
// `appFrom` is empty.
std::string AddAppFromParam(const std::string& address, const std::string& appFrom);
