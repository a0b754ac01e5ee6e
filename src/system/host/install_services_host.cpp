// The installation's system calls on the host: TEMP inside the machine root,
// rename with a copy across file systems, UTF-8 as the OEM code page.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "system/folders.h"
#include "system/host/machine_root.h"
#include "system/install_services.h"
#include "system/platform_misc.h"
#include "system/text_convert.h"

bool GetTempFolderPath(std::wstring& path) {
  std::string folder;
  if (!GetEnvironmentText("TEMP", folder)) folder = MachineFolder("Temp");
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder, error)) return false;
  if (folder.back() != '/') folder.push_back('/');
  path = AnsiToWide(folder);
  return true;
}

bool MoveFileCopyAllowed(const std::wstring& from, const std::wstring& to, uint32_t& error) {
  const std::string source = WideToAnsi(from);
  const std::string target = WideToAnsi(to);
  if (std::rename(source.c_str(), target.c_str()) == 0) return true;
  if (errno != EXDEV) {
    error = static_cast<uint32_t>(errno);
    return false;
  }
  // Another file system: copy, then remove the original, as the copy-allowed
  // move does across volumes.
  std::error_code failure;
  std::filesystem::copy(source, target,
                        std::filesystem::copy_options::recursive |
                            std::filesystem::copy_options::overwrite_existing |
                            std::filesystem::copy_options::copy_symlinks,
                        failure);
  if (!failure) std::filesystem::remove_all(source, failure);
  if (failure) {
    error = static_cast<uint32_t>(failure.value());
    return false;
  }
  return true;
}

std::wstring OemToWide(const std::string& text) { return AnsiToWide(text); }

void WriteDebuggerText(const std::string& /*text*/) {}
