// The package reader: the input is a whole setup package (uninstaller,
// header, archive), unpacked into a fresh program folder as the setup
// unpacks it. Offsets and sizes come from the input, so every read must stay
// inside the file and every failure must be a clear result, never a crash.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/wide_fs_path.h"
#include "install/install_error.h"
#include "install/package_header.h"
#include "install/package_unpack.h"
#include "system/folder_tree.h"
#include "system/held_file.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The header record's own readers over the first 4096 bytes.
  PackageHeader header;
  const size_t headerBytes = size < kPackageHeaderSize ? size : kPackageHeaderSize;
  if (headerBytes > 0) std::copy(data, data + headerBytes, header.Data());
  for (PackageText field :
       {PackageText::kFolderName, PackageText::kRegistryName, PackageText::kVersion,
        PackageText::kDisplayName, PackageText::kReleaseDate, PackageText::kWebAddress,
        PackageText::kRightsNotice}) {
    const PackageTextPlace place = PlaceOf(field);
    FUZZ_CHECK(header.Text(field).size() < place.size + 1);
  }
  header.Signature();
  header.UninstallerMd5();

  // The whole package through UnpackPackage.
  const fs::path folder = fuzz::ScratchFolder();
  const fs::path package = folder / "package.exe";
  {
    std::ofstream file(package, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const fs::path program = folder / "program";
  int last = -1;
  std::string error;
  const std::unique_ptr<HeldFile> held = HeldFile::OpenForReading(FromFsPath(package), error);
  FUZZ_CHECK(held != nullptr);
  const HResult result =
      UnpackPackage(
          *held, [&last](int code, int, void*) { last = code; }, FromFsPath(program).c_str(), true)
          .code;
  FUZZ_CHECK(result == kS_OK || result == kE_FAIL);
  FUZZ_CHECK(last == (result == kS_OK ? kUnpackFinished : kUnpackFailed));
  DeleteFolderTree(FromFsPath(program));
  return 0;
}
