/*
 * Builds tracking-parameter strings and splices them into addresses by replacing characters;
 * AddCampaignParams also strips the version's dots and picks the c_ad suffix.
 */
#include "setup/web_params.h"

#include <cstddef>
#include <cstdint>

namespace {

// Every occurrence of `from` (one character) replaced by `to`.
std::string ReplaceEvery(const std::string& text, char from, const std::string& to) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (c == from) {
      result += to;
    } else {
      result += c;
    }
  }
  return result;
}

// Puts `params` (which begins with "?") in front of the address's query: every
// "?" becomes `params` + "&"; without "?" the parameters are appended.
std::string InsertParams(const std::string& address, const std::string& params) {
  // E.g. "x/p?a=1" with "?m=Q" becomes "x/p?m=Q&a=1", and "x/p" becomes "x/p?m=Q".
  if (address.find('?') == std::string::npos) return address + params;
  return ReplaceEvery(address, '?', params + "&");
}

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

std::string AddClientParams(const std::string& address, const std::string& machineId,
                            const std::string& email, const std::string& token) {
  // client_m is always present, even when the machine identifier is empty.
  std::string params = "?client_m=" + UrlEncode(Base64Encode(machineId));
  if (!email.empty()) params += "&client_e=" + UrlEncode(Base64Encode(email));
  if (!token.empty()) params += "&client_t=" + token;
  return InsertParams(address, params);
}

CampaignInfo MakeCampaignInfo(const IProductConfig& config, bool is64Edition,
                              const std::string& versionText) {
  CampaignInfo info;
  // Only ASCII letters change; all other bytes pass through.
  info.brand = LowerAscii(config.GetBrandName());
  info.appCode = LowerAscii(config.GetAppCode());
  info.is64Edition = is64Edition;
  info.versionText = versionText;
  return info;
}

std::string AddCampaignParams(const std::string& address, const CampaignInfo& info, bool popup,
                              int kind, const std::string& extra) {
  std::string withQuery = address;
  // Giving a query-less address a "?" means the replacement below always applies, so "x/p" ends as
  // "x/p?c_bm=…&c_ver=1141&".
  if (withQuery.find('?') == std::string::npos) withQuery += '?';

  std::string params = "?c_bm=" + info.brand + "&c_app=" + info.appCode;
  params += info.is64Edition ? "&c_sys=x64" : "&c_sys=x86";
  params += popup ? "&c_dt=popup" : "&c_dt=click";
  params += info.installMode ? "&c_wh=install" : "&c_wh=uninstall";
  // Only an occurrence after "&" counts, so a c_ad that is the address's first parameter still
  // gets a second one added.
  if (withQuery.find("&c_ad=") == std::string::npos) {
    params += "&c_ad=" + info.brand + "_" + info.appCode;
    if (kind == kCampaignThankYou) {
      params += "_thankyou";
    } else if (kind == kCampaignLegacy) {
      params += "_intsall_old";
    } else if (kind == kCampaignExtra) {
      params += "_" + extra;
    }
  }
  std::string version;
  for (char c : info.versionText) {
    if (c != '.') version += c;
  }
  params += "&c_ver=" + version + "&";
  // Every "?" is replaced, so an address holding several gets the parameters at each one.
  return ReplaceEvery(withQuery, '?', params);
}

std::string AddAppFromParam(const std::string& address, const std::string& appFrom) {
  if (appFrom.empty()) return address;
  // Both parameters carry the same value, with no encoding.
  return InsertParams(address, "?app_from=" + appFrom + "&c_app_from=" + appFrom);
}
