// The 7z reading path: our stream over the archive file, the decoder's
// database, the entry-name check and the writing of entries, over any input
// taken as an archive. Whatever it unpacks stays inside the output folder.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "setup/seven_zip_extract.h"
#include "setup/wide_fs_path.h"
#include "system/folder_tree.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path folder = fuzz::ScratchFolder();
  const fs::path archive = folder / "a.7z";
  {
    std::ofstream file(archive, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const fs::path out = folder / "out";
  std::string message;
  int last = -1;
  const int result = ExtractSevenZipArchive(
      FromFsPath(archive), FromFsPath(out),
      [&last](int percent) {
        FUZZ_CHECK(percent >= 0 && percent <= 100);
        last = percent;
      },
      message);
  if (result == kSevenZipOk) {
    FUZZ_CHECK(last == 100);
  } else {
    FUZZ_CHECK(!message.empty());
  }
  // Nothing beside the archive and the output folder.
  for (const auto& entry : fs::directory_iterator(folder)) {
    FUZZ_CHECK(entry.path() == archive || entry.path() == out);
  }
  DeleteFolderTree(FromFsPath(out));
  return 0;
}
