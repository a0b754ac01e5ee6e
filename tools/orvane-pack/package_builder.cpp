/*
 * Builds a setup package. It checks the uninstaller and the folder, then has an external 7z
 * archiver pack the folder into a scratch directory. It then writes the uninstaller, a fixed-size
 * header and the archive one after another. The header's offset is patched into the uninstaller's
 * own bytes before their MD5 is taken. The result goes to a ".partial" file, which is renamed to
 * the output only when every write succeeded.
 */
#include "package_builder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "install/package_header.h"
#include "lib/package_header_writer.h"
#include "run_program.h"
#include "system/md5.h"
#include "whole_file.h"

namespace fs = std::filesystem;

namespace {

// The uninstaller must be a DOS executable long enough to hold the offset.
constexpr size_t kSmallestUninstaller = 64;

// A private folder for the archive, removed when the builder ends.
class ScratchFolder {
 public:
  ScratchFolder() {
    // The scratch folder is made under TMPDIR when that is set and non-empty, and under /tmp
    // otherwise.
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/orvane-pack.XXXXXX";
    // mkdtemp replaces the XXXXXX inside the string's own buffer. On failure path_ stays empty,
    // which the caller checks.
    if (mkdtemp(&pattern[0]) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    // Removal errors are ignored, so the destructor cannot throw.
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

bool BuildPackage(const PackOptions& options, std::string& error) {
  std::string uninstaller;
  if (!ReadWholeFile(options.uninstaller, uninstaller)) {
    error = "cannot read \"" + options.uninstaller + "\"";
    return false;
  }
  // The 64-byte minimum keeps the offset position patched below inside the uninstaller's bytes.
  if (uninstaller.size() < kSmallestUninstaller || uninstaller.compare(0, 2, "MZ") != 0) {
    error = "\"" + options.uninstaller + "\" is not a Windows executable";
    return false;
  }
  // The size goes into a 32-bit header field, so anything larger than 0xFFFFFFFF bytes is refused.
  if (uninstaller.size() > 0xFFFFFFFFu) {
    error = "the uninstaller does not fit the header's 32-bit size";
    return false;
  }
  std::error_code status;
  if (!fs::is_directory(options.folder, status)) {
    error = "\"" + options.folder + "\" is not a folder";
    return false;
  }

  ScratchFolder scratch;
  if (scratch.Path().empty()) {
    error = "cannot make a temporary folder";
    return false;
  }
  const std::string archivePath = scratch.Path() + "/package.7z";
  // Everything in the folder, names relative to it, hidden files included.
  const std::string program = options.sevenZip.empty() ? "7zz" : options.sevenZip;
  // The "a" command adds files to a 7z archive, and -bd, -bso0 and -bsp0 silence the progress
  // indicator and the output streams.
  std::vector<std::string> command = {program, "a", "-t7z", "-bd", "-bso0", "-bsp0"};
  if (options.store) command.push_back("-mx0");
  // Passing "." with the folder as the working directory stores names relative to the folder.
  command.insert(command.end(), {archivePath, "."});
  const int archived = RunProgram(command, fs::absolute(options.folder).string());
  std::string archive;
  // A zero exit code is not enough on its own, because the archive must also be readable. If only
  // the read fails, the message shows exit code 0.
  if (archived != 0 || !ReadWholeFile(archivePath, archive)) {
    error = program + " could not archive \"" + options.folder + "\" (exit code " +
            std::to_string(archived) + ")";
    return false;
  }

  // The header directly follows the uninstaller, so its offset equals the uninstaller's size.
  const uint64_t headerOffset = uninstaller.size();
  // Patches the in-memory uninstaller itself, so the digest below covers bytes that differ from
  // the file on disk.
  WriteLittleEndian64(reinterpret_cast<uint8_t*>(&uninstaller[kPackageHeaderOffsetPosition]),
                      headerOffset);
  PackageHeader header;
  for (int i = 0; i < 7; ++i) {
    SetHeaderText(header, static_cast<PackageText>(i), options.texts[i]);  // checked when parsed
  }
  // The uninstaller starts the package at offset 0.
  SetUninstallerOffset(header, 0);
  SetUninstallerSize(header, static_cast<uint32_t>(uninstaller.size()));
  // With a 100000-byte uninstaller and the 4096-byte header, the header sits at 100000 and the
  // archive at 104096.
  SetArchiveOffset(header, headerOffset + kPackageHeaderSize);
  SetArchiveSize(header, archive.size());
  // The digest of the bytes the setup writes as uninstall.exe.
  SetUninstallerMd5(header, Md5Digest(uninstaller.data(), uninstaller.size()));

  // Writing to a side file keeps a failed build from leaving a truncated package under the output
  // name.
  const std::string partial = options.out + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(uninstaller.data(), static_cast<std::streamsize>(uninstaller.size()));
    out.write(reinterpret_cast<const char*>(header.Data()), kPackageHeaderSize);
    out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
    out.close();
    // The stream's fail state is sticky, so this one check covers all three writes and the close.
    if (out.fail()) {
      fs::remove(partial, status);
      error = "cannot write \"" + options.out + "\"";
      return false;
    }
  }
  // The rename puts the finished package in place under the output name in one step, replacing any
  // file already there.
  fs::rename(partial, options.out, status);
  if (status) {
    // The partial file is removed so nothing is left beside the output.
    fs::remove(partial, status);
    error = "cannot write \"" + options.out + "\"";
    return false;
  }
  return true;
}
