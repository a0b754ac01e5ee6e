// Helpers for the package tests: scratch folders in the machine root, 7z
// archives made by Debian's 7zz (run with an argument vector), packages laid
// out as the packaging lays them out, and folder trees read back.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "install/package_header.h"
#include "lib/package_header_writer.h"
#include "system/host/machine_root.h"

namespace package_test {

// A fresh, empty folder below the machine root.
inline std::string Scratch(const std::string& name) {
  const std::string folder = MachineFolder("scratch/" + name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// Runs `argv` in `folder`, its output going to `output` (discarded when
// empty); its exit code, or -1.
inline int RunProgram(const std::vector<std::string>& argv, const std::string& folder,
                      const std::string& output = std::string()) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.empty() ? "/dev/null" : output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// 7zz a -t7z ARCHIVE [options...] [names...], run inside `folder`.
inline bool MakeArchive(const std::string& folder, const std::string& archive,
                        const std::vector<std::string>& optionsAndNames) {
  std::vector<std::string> argv = {"7zz", "a", "-t7z", archive};
  argv.insert(argv.end(), optionsAndNames.begin(), optionsAndNames.end());
  return RunProgram(argv, folder) == 0;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every file (its bytes) and folder ("<dir>") below `folder`, by relative path.
inline std::map<std::string, std::string> ReadTree(const std::string& folder) {
  std::map<std::string, std::string> tree;
  if (!std::filesystem::exists(folder)) return tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = std::filesystem::relative(entry.path(), folder).string();
    tree[name] = entry.is_directory() ? "<dir>" : ReadBytes(entry.path().string());
  }
  return tree;
}

// A stand-in uninstaller: "MZ", then bytes up to `size`.
inline std::string FakeUninstaller(size_t size = 1000) {
  std::string bytes(size, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  for (size_t i = 64; i < size; ++i) bytes[i] = static_cast<char>(i * 7);
  return bytes;
}

// Uninstaller bytes, header at their end, archive after the header; the
// header's offset goes to byte 32. `header` gives the texts and is completed
// with the offsets and sizes.
inline std::string LayOutPackage(const std::string& uninstaller, const std::string& archive,
                                 PackageHeader header = PackageHeader()) {
  const uint64_t headerOffset = uninstaller.size();
  SetUninstallerOffset(header, 0);
  SetUninstallerSize(header, static_cast<uint32_t>(uninstaller.size()));
  SetArchiveOffset(header, headerOffset + kPackageHeaderSize);
  SetArchiveSize(header, archive.size());
  std::string package = uninstaller;
  WriteLittleEndian64(reinterpret_cast<uint8_t*>(&package[kPackageHeaderOffsetPosition]),
                      headerOffset);
  package.append(reinterpret_cast<const char*>(header.Data()), kPackageHeaderSize);
  package += archive;
  return package;
}

}  // namespace package_test
