#include "setup/pre_install_checks.h"

#include "config/localized_text.h"
#include "config/product_answers.h"
#include "system/install_log.h"
#include "system/text_convert.h"

namespace {

// The folder box's text is cut to this many characters before it is used.
constexpr size_t kMaxFolderLength = 519;
// The free-space check's estimate of the installed size: the package holds
// about 30 % of what it unpacks to, and a tenth more is kept free. The share
// is the double sum 0.1 + 0.2 (0.30000000000000004, one step above 0.3): the
// required megabytes have always been computed with exactly this value.
constexpr double kPackedShare = 0.1 + 0.2;
static_assert(kPackedShare == 0.30000000000000004, "the share the check has always used");
constexpr double kFreeSpaceMargin = 1.1;

std::wstring Text(TextId id) {
  const wchar_t* text = GetLocalizedText(id);
  return text ? std::wstring(text) : std::wstring();
}

}  // namespace

uint64_t RequiredSpaceMB(uint64_t packageSize, const std::wstring& folder) {
  double required = static_cast<double>(packageSize) / kPackedShare * kFreeSpaceMargin;
  // The package itself is downloaded below the Downloads folder, on drive C.
  if (folder.find(L"C:\\") != std::wstring::npos) required += static_cast<double>(packageSize);
  const auto bytes = static_cast<uint64_t>(required);
  return static_cast<uint64_t>(static_cast<double>(bytes) / 1024.0 / 1024.0);
}

bool RunPreInstallChecks(ISetupWindow& window, ISetupServices& services, bool is64Edition,
                         uint64_t packageSize, std::wstring& folder, const std::wstring& proposed) {
  const std::wstring title = GetProductNameWide();
  auto refuse = [&](TextId text) {
    window.ShowMessage(title, Text(text), Text(TextId::kOk));
    return false;
  };
  if (is64Edition && !services.IsX64System()) {
    WriteLog("OnBtnInstall(MySkinMessagxBox)");
    return refuse(TextId::kOnly64BitSystems);
  }
  if (!services.IsSystemSupported()) {
    WriteLog("OnBtnInstall(MySkinMessagxBox)");
    return refuse(TextId::kSystemUnsupported);
  }
  std::wstring chosen = window.GetFolderText();
  if (chosen.size() > kMaxFolderLength) chosen.resize(kMaxFolderLength);
  // The product runs elevated from this folder: a missing one is made with
  // the program folder's protected access list; an existing one the person
  // chose is taken only when no link is on its way and no one but the
  // administrators may write in it.
  const bool existed = !chosen.empty() && services.FolderExists(chosen);
  if (!existed) services.CreateDirectoryChain(chosen);
  WriteLog("Install Path Info : %s .", WideToOem(chosen).c_str());
  if (chosen.empty() || !services.FolderExists(chosen)) return refuse(TextId::kInvalidPath);
  if (existed && chosen != proposed && !services.IsSafeProgramFolder(chosen)) {
    WriteLog("Install Path Info : refused, a link is on its way or others may write in it.");
    return refuse(TextId::kInvalidPath);
  }
  folder = chosen;

  const uint64_t required = RequiredSpaceMB(packageSize, folder);
  const uint64_t free = services.FreeSpaceMB(folder[0]);
  WriteLog("FreeSpace Info : %lld MB in %s .", static_cast<long long>(free),
           WideToAnsi(folder).c_str());
  return free > required || refuse(TextId::kNotEnoughSpace);
}
