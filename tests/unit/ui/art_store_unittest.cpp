// The pictures as the executable carries them (make-art's PNG resources,
// read through the store) against the bitmaps make-art rendered, pixel by
// pixel: what the window paints is what the artwork's sources draw.
#include "ui/art_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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
  // Lines of artwork.rc: <number> ART100 "<folder>/<number>.png"  // <name>
  const std::regex line(R"re((\d+) ART100 "([^"]+)\.png"\s*// (\w+))re");
  const std::string script = ReadFile(art + "/artwork.rc");
  ArtStore store;
  int pictures = 0;
  for (std::sregex_iterator it(script.begin(), script.end(), line), end; it != end; ++it) {
    const int id = std::stoi((*it)[1]);
    const std::string stem = (*it)[2];
    SCOPED_TRACE((*it)[3].str());
    std::ofstream(resources + "/" + std::to_string(id) + ".art100", std::ios::binary)
        << ReadFile(stem + ".png");
    const DecodedPicture expected = ReadBitmap(stem + ".bmp");
    ASSERT_FALSE(expected.pixels.empty());
    const DecodedPicture* picture = store.Find(id, 100);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, expected.width);
    EXPECT_EQ(picture->height, expected.height);
    EXPECT_TRUE(picture->pixels == expected.pixels);
    // Found again, it is the same decoded picture; the scale is part of the
    // name (no picture at 200 % yet).
    EXPECT_EQ(store.Find(id, 100), picture);
    EXPECT_EQ(store.Find(id, 200), nullptr);
    ++pictures;
  }
  EXPECT_GT(pictures, 0) << "no pictures in " << art << "/artwork.rc";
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
