/*
 * Reads one registry text for a brand, falling back from the default registry view to the 64-bit
 * view when the first gives nothing.
 */
#include "stats/registered_email.h"

#include "system/reg_key.h"

namespace {

constexpr char kEmailValue[] = "Key";

std::string ReadEmail(const std::string& path, RegView view) {
  CMyRegKey key;
  std::string email;
  // A missing key, a missing value or one longer than the buffer all give the empty text.
  if (!key.OpenForRead(RegRoot::kLocalMachine, path, view) ||
      !key.ReadString(kEmailValue, email, kRegisteredEmailBufferBytes)) {
    return std::string();
  }
  return email;
}

}  // namespace

std::string RegisteredEmailKeyPath(const std::string& brandName) {
  return "Software\\" + brandName + "\\RegInfo\\Username";
}

std::string GetRegisteredEmail(const std::string& brandName) {
  const std::string path = RegisteredEmailKeyPath(brandName);
  const std::string email = ReadEmail(path, RegView::kDefault);
  // An empty value in the default view also sends the read on to the 64-bit view.
  if (!email.empty()) return email;
  return ReadEmail(path, RegView::k64);
}
