// The pictures as the executable carries them (make-art's PNG resources,
// read through the store) against the bitmaps make-art rendered, pixel by
// pixel: what the window paints is what the artwork's sources draw.
#include "ui/art_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>

#include "system/host/machine_root.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t Little32(const std::string& bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8) |
         (static_cast<uint8_t>(bytes[at + 2]) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24);
}

// A Windows bitmap file of 24 or 32 bits a pixel, bottom-up, as make-art
// writes them, read into the store's form (alpha 0 without an alpha channel).
DecodedPicture ReadBitmap(const std::string& path) {
  const std::string file = ReadFile(path);
  DecodedPicture picture;
  if (file.size() < 54 || file.compare(0, 2, "BM") != 0) return picture;
  const uint32_t offset = Little32(file, 10);
  const int width = static_cast<int>(Little32(file, 18));
  const int height = static_cast<int>(Little32(file, 22));
  const int bpp = static_cast<uint8_t>(file[28]) / 8;
  if (height <= 0 || (bpp != 3 && bpp != 4)) return picture;
  const size_t stride = (static_cast<size_t>(width) * bpp + 3) / 4 * 4;
  if (file.size() < offset + stride * height) return picture;
  picture.width = width;
  picture.height = height;
  for (int y = 0; y < height; ++y) {
    const size_t row = offset + stride * (height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const auto* p = reinterpret_cast<const uint8_t*>(file.data() + row + x * bpp);
      const uint32_t alpha = bpp == 4 ? p[3] : 0;
      picture.pixels.push_back((alpha << 24) | (p[2] << 16) | (p[1] << 8) | p[0]);
    }
  }
  return picture;
}

TEST(ArtStoreTest, EveryPictureDecodesToThePixelsMakeArtRendered) {
  const std::string art = ORVANE_ART_DIR;
  const std::string resources = MachineRoot() + "/resources";
  std::filesystem::create_directories(resources);
  // Lines of artwork.rc: <number> ART<percent> "<folder>/<stem>.png"  // <name>
  const std::regex line(R"re((\d+) ART(\d+) "([^"]+)\.png"\s*// (\w+))re");
  const std::string script = ReadFile(art + "/artwork.rc");
  ArtStore store;
  std::map<int, std::map<int, const DecodedPicture*>> byScale;  // id, percent
  for (std::sregex_iterator it(script.begin(), script.end(), line), end; it != end; ++it) {
    const int id = std::stoi((*it)[1]);
    const int percent = std::stoi((*it)[2]);
    const std::string stem = (*it)[3];
    SCOPED_TRACE((*it)[4].str() + " at " + std::to_string(percent) + " %");
    std::ofstream(resources + "/" + std::to_string(id) + ".art" + std::to_string(percent),
                  std::ios::binary)
        << ReadFile(stem + ".png");
    const DecodedPicture expected = ReadBitmap(stem + ".bmp");
    ASSERT_FALSE(expected.pixels.empty());
    const DecodedPicture* picture = store.Find(id, percent);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, expected.width);
    EXPECT_EQ(picture->height, expected.height);
    EXPECT_TRUE(picture->pixels == expected.pixels);
    // Found again, it is the same decoded picture.
    EXPECT_EQ(store.Find(id, percent), picture);
    byScale[id][percent] = picture;
  }
  ASSERT_FALSE(byScale.empty()) << "no pictures in " << art << "/artwork.rc";
  // Every picture comes at both scales, the large one exactly twice the
  // size, so a window at any scale finds the picture it draws from.
  for (const auto& [id, scales] : byScale) {
    SCOPED_TRACE(id);
    ASSERT_EQ(scales.count(100), 1u);
    ASSERT_EQ(scales.count(200), 1u);
    EXPECT_EQ(scales.at(200)->width, 2 * scales.at(100)->width);
    EXPECT_EQ(scales.at(200)->height, 2 * scales.at(100)->height);
  }
}

TEST(ArtStoreTest, AMissingOrBrokenPictureIsNull) {
  const std::string resources = MachineRoot() + "/resources";
  std::filesystem::create_directories(resources);
  std::ofstream(resources + "/7.art100", std::ios::binary) << "\x89PNG\r\n\x1a\n broken";
  ArtStore store;
  EXPECT_EQ(store.Find(7), nullptr);
  EXPECT_EQ(store.Find(8), nullptr);
}

}  // namespace
