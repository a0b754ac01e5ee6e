// Runs a fuzz target's LLVMFuzzerTestOneInput over every file of the folders
// named on the command line (the first, the seed corpus, must hold at least
// one; the others, kept crash inputs, may be missing), so the seeds and the kept crash
// inputs are run by the unit label of the ordinary host build. A crash or a
// failed check aborts the process, which fails the test.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void RunFile(const std::filesystem::path& path, int& count) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
  std::fprintf(stderr, "input %s (%zu bytes)\n", path.string().c_str(), bytes.size());
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  ++count;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path place = argv[i];
    std::error_code error;
    if (std::filesystem::is_directory(place, error)) {
      for (const auto& entry : std::filesystem::directory_iterator(place)) {
        if (entry.is_regular_file()) RunFile(entry.path(), count);
      }
    }
    if (i == 1 && count == 0) {
      std::fprintf(stderr, "no seed inputs in %s\n", argv[1]);
      return 1;
    }
  }
  // The empty input as well: every target must take it.
  LLVMFuzzerTestOneInput(nullptr, 0);
  std::printf("%d inputs run\n", count + 1);
  return 0;
}
