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
  if (address.find('?') == std::string::npos) return address + params;
  return ReplaceEvery(address, '?', params + "&");
}

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

}  // namespace

std::string UrlEncode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size() * 3);
  for (char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (IsUnreserved(c)) {
      encoded += byte;
    } else if (c == ' ') {
      encoded += '+';
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0x0F];
    }
  }
  return encoded;
}

std::string Base64Encode(const std::string& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  encoded.reserve((bytes.size() + 2) / 3 * 4);
  size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    const uint32_t group = (uint32_t{static_cast<unsigned char>(bytes[at])} << 16) |
                           (uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 8) |
                           uint32_t{static_cast<unsigned char>(bytes[at + 2])};
    encoded += kAlphabet[(group >> 18) & 0x3F];
    encoded += kAlphabet[(group >> 12) & 0x3F];
    encoded += kAlphabet[(group >> 6) & 0x3F];
    encoded += kAlphabet[group & 0x3F];
  }
  const size_t rest = bytes.size() - at;
  if (rest > 0) {
    uint32_t group = uint32_t{static_cast<unsigned char>(bytes[at])} << 16;
    if (rest == 2) group |= uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 8;
    encoded += kAlphabet[(group >> 18) & 0x3F];
    encoded += kAlphabet[(group >> 12) & 0x3F];
    encoded += rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    encoded += '=';
  }
  return encoded;
}

std::string Base64Decode(const std::string& text) {
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  uint32_t bits = 0;
  int bitCount = 0;
  for (char c : text) {
    int value;
    if (c >= 'A' && c <= 'Z') {
      value = c - 'A';
    } else if (c >= 'a' && c <= 'z') {
      value = c - 'a' + 26;
    } else if (c >= '0' && c <= '9') {
      value = c - '0' + 52;
    } else if (c == '+') {
      value = 62;
    } else if (c == '/') {
      value = 63;
    } else {
      break;  // "=" padding or a character outside the alphabet
    }
    bits = ((bits << 6) | static_cast<uint32_t>(value)) & 0xFFFFFF;
    bitCount += 6;
    if (bitCount >= 8) {
      bitCount -= 8;
      bytes += static_cast<char>((bits >> bitCount) & 0xFF);
    }
  }
  return bytes;
}

std::string AddClientParams(const std::string& address, const std::string& machineId,
                            const std::string& email, const std::string& token) {
  std::string params = "?client_m=" + UrlEncode(Base64Encode(machineId));
  if (!email.empty()) params += "&client_e=" + UrlEncode(Base64Encode(email));
  if (!token.empty()) params += "&client_t=" + token;
  return InsertParams(address, params);
}

CampaignInfo MakeCampaignInfo(const IProductConfig& config, bool is64Edition,
                              const std::string& versionText) {
  CampaignInfo info;
  info.brand = LowerAscii(config.GetBrandName());
  info.appCode = LowerAscii(config.GetAppCode());
  info.is64Edition = is64Edition;
  info.versionText = versionText;
  return info;
}

std::string AddCampaignParams(const std::string& address, const CampaignInfo& info, bool popup,
                              int kind, const std::string& extra) {
  std::string withQuery = address;
  if (withQuery.find('?') == std::string::npos) withQuery += '?';

  std::string params = "?c_bm=" + info.brand + "&c_app=" + info.appCode;
  params += info.is64Edition ? "&c_sys=x64" : "&c_sys=x86";
  params += popup ? "&c_dt=popup" : "&c_dt=click";
  params += info.installMode ? "&c_wh=install" : "&c_wh=uninstall";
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
  return ReplaceEvery(withQuery, '?', params);
}

std::string AddAppFromParam(const std::string& address, const std::string& appFrom) {
  if (appFrom.empty()) return address;
  return InsertParams(address, "?app_from=" + appFrom + "&c_app_from=" + appFrom);
}
