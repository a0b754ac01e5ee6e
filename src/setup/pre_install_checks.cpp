#include "setup/pre_install_checks.h"

#include "config/localized_text.h"
#include "config/product_answers.h"
#include "system/install_log.h"
#include "system/text_convert.h"

namespace {

constexpr int kTextOk = 11;
constexpr int kTextSystemUnsupported = 32;
constexpr int kTextBadFolder = 33;
constexpr int kTextNoSpace = 34;
constexpr int kText64On32 = 35;
constexpr size_t kMaxFolderLength = 519;

std::wstring Text(int number) {
  const wchar_t* text = GetLocalizedText(number);
  return text ? std::wstring(text) : std::wstring();
}

}  // namespace

uint64_t RequiredSpaceMB(uint64_t packageSize, const std::wstring& folder) {
  double required = static_cast<double>(packageSize) / 0.30000000000000004 * 1.1;
  if (folder.find(L"C:\\") != std::wstring::npos) required += static_cast<double>(packageSize);
  const auto bytes = static_cast<uint64_t>(required);
  return static_cast<uint64_t>(static_cast<double>(bytes) / 1024.0 / 1024.0);
}

bool RunPreInstallChecks(ISetupWindow& window, ISetupServices& services, bool is64Edition,
                         uint64_t packageSize, std::wstring& folder) {
  const std::wstring title = GetProductNameWide();
  auto refuse = [&](int text) {
    window.ShowMessage(title, Text(text), Text(kTextOk));
    return false;
  };
  if (is64Edition && !services.IsX64System()) {
    WriteLog("OnBtnInstall(MySkinMessagxBox)");
    return refuse(kText64On32);
  }
  if (!services.IsSystemSupported()) {
    WriteLog("OnBtnInstall(MySkinMessagxBox)");
    return refuse(kTextSystemUnsupported);
  }
  std::wstring chosen = window.GetFolderText();
  if (chosen.size() > kMaxFolderLength) chosen.resize(kMaxFolderLength);
  services.CreateDirectoryChain(chosen);
  WriteLog("Install Path Info : %s .", WideToOem(chosen).c_str());
  if (chosen.empty() || !services.FolderExists(chosen)) return refuse(kTextBadFolder);
  folder = chosen;

  const uint64_t required = RequiredSpaceMB(packageSize, folder);
  const uint64_t free = services.FreeSpaceMB(folder[0]);
  WriteLog("FreeSpace Info : %lld MB in %s .", static_cast<long long>(free),
           WideToAnsi(folder).c_str());
  return free > required || refuse(kTextNoSpace);
}
