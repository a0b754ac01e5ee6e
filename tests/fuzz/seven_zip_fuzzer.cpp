// The 7z reading path: the header reader over a read-at source, the entry-name
// and method checks, the streamed block decoders and the writing of entries,
// over any input taken as an archive. Whatever it unpacks stays inside the
// output folder.
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/wide_fs_path.h"
#include "install/seven_zip_extract.h"
#include "support/memory_read_at_source.h"
#include "system/folder_tree.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path folder = fuzz::ScratchFolder();
  const MemoryReadAtSource archive(std::string(reinterpret_cast<const char*>(data), size));
  const fs::path out = folder / "out";
  std::string message;
  int last = -1;
  const int result = ExtractSevenZipArchive(
      archive, FromFsPath(out),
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
  // Nothing beside the output folder.
  for (const auto& entry : fs::directory_iterator(folder)) {
    FUZZ_CHECK(entry.path() == out);
  }
  DeleteFolderTree(FromFsPath(out));
  return 0;
}
