#include "ui/picture_scale.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t kKey = 0x7E2342;

uint32_t Grey(uint32_t level) { return (level << 24) | (level << 16) | (level << 8) | level; }

DecodedPicture Picture(int width, int height, std::vector<uint32_t> pixels) {
  return DecodedPicture{width, height, std::move(pixels)};
}

// Each output pixel averages the source area it covers, fractions of
// pixels included: 4 to 3 gives weights 3/4 + 1/4, 1/2 + 1/2, 1/4 + 3/4;
// 2 to 3 gives 1, 1/2 + 1/2, 1.
TEST(PictureScaleTest, OutputPixelsAverageTheAreaTheyCover) {
  struct Case {
    const char* name;
    DecodedPicture source;
    int width, height;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      {"halved, every channel and alpha",
       Picture(4, 2,
               {Grey(0), Grey(100), Grey(10), Grey(30), Grey(200), Grey(100), Grey(50), Grey(70)}),
       2,
       1,
       {Grey(100), Grey(40)}},
      {"three quarters",
       Picture(4, 1, {Grey(0), Grey(120), Grey(240), Grey(40)}),
       3,
       1,
       {Grey(30), Grey(180), Grey(90)}},
      {"channels apart", Picture(2, 1, {0x00FF0000, 0x000000FF}), 1, 1, {0x00800080}},
      {"same size is a copy",
       Picture(2, 1, {0x12345678, 0x9ABCDEF0}),
       2,
       1,
       {0x12345678, 0x9ABCDEF0}},
      {"doubled, each pixel spread",
       Picture(2, 1, {Grey(10), Grey(50)}),
       4,
       1,
       {Grey(10), Grey(10), Grey(50), Grey(50)}},
      {"one and a half, the middle shared",
       Picture(2, 1, {Grey(10), Grey(50)}),
       3,
       1,
       {Grey(10), Grey(30), Grey(50)}},
  };
  for (const Case& c : cases) {
    const DecodedPicture out = ScalePicture(c.source, c.width, c.height);
    EXPECT_EQ(out.pixels, c.expected) << c.name;
    EXPECT_EQ(static_cast<size_t>(out.width) * out.height, out.pixels.size()) << c.name;
  }
}

// A flat area stays exactly its colour at an uneven ratio (no drift from
// the fractional weights), as the page backgrounds' plain parts must.
TEST(PictureScaleTest, AFlatPictureKeepsItsColourAtUnevenRatios) {
  const DecodedPicture source = Picture(62, 41, std::vector<uint32_t>(62 * 41, 0x00F1F0FB));
  for (int width : {47, 31, 60}) {
    const DecodedPicture out = ScalePicture(source, width, width * 41 / 62);
    ASSERT_EQ(out.width, width);
    EXPECT_EQ(out.pixels, std::vector<uint32_t>(out.pixels.size(), 0x00F1F0FB)) << width;
  }
}

// Key-coloured pixels are holes: they never tint the picture's edge, and a
// pixel that is mostly hole stays the key colour for the keyed drawing.
TEST(PictureScaleTest, KeyColouredPixelsStayOutOfTheAverages) {
  const uint32_t key = kKey;
  struct Case {
    std::vector<uint32_t> row;
    uint32_t expected;
  };
  const Case cases[] = {
      {{kKey, 0x00FFFFFF}, 0x00FFFFFF},
      {{kKey, 0x00FFFFFF, 0x00000000, kKey}, 0x00808080},
      {{kKey, kKey, kKey, 0x00FFFFFF}, kKey},
      {{kKey, kKey, kKey, kKey}, kKey},
  };
  for (const Case& c : cases) {
    const int width = static_cast<int>(c.row.size());
    const DecodedPicture out = ScalePicture(Picture(width, 1, c.row), 1, 1, &key);
    ASSERT_EQ(out.pixels.size(), 1u);
    EXPECT_EQ(out.pixels[0], c.expected) << width;
  }
  // Without a key the same colour is only a colour.
  const DecodedPicture plain = ScalePicture(Picture(2, 1, {kKey, 0x00FFFFFF}), 1, 1);
  EXPECT_NE(plain.pixels[0], 0x00FFFFFFu);
}

}  // namespace
