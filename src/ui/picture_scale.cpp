/*
 * Scales with a box filter. Spans is computed once per axis and gives, for each output index, its
 * first source index and the fraction each covered source index contributes. Each output pixel is
 * the sum of its source pixels, weighted by row weight times column weight and taken per byte
 * channel. The sum is then divided by the weight that was actually counted, so key-coloured holes
 * drop out of the average.
 */
#include "ui/picture_scale.h"

#include <algorithm>
#include <vector>

namespace {

// How much of each source index falls in each output index along one axis:
// output i covers source [i * in / out, (i + 1) * in / out).
struct Span {
  int first = 0;
  std::vector<double> weights;  // of source first, first + 1, ...; sums to 1
};

// For in 3 and out 2, step is 1.5. Output 0 covers [0, 1.5), giving weights 2/3 and 1/3 from
// sources 0 and 1. Output 1 covers [1.5, 3), giving weights 1/3 and 2/3 from sources 1 and 2. When
// scaling up, one source index covers each output with weight 1.
std::vector<Span> Spans(int in, int out) {
  std::vector<Span> spans(static_cast<size_t>(out));
  const double step = static_cast<double>(in) / out;
  for (int i = 0; i < out; ++i) {
    const double from = i * step, to = (i + 1) * step;
    Span& span = spans[static_cast<size_t>(i)];
    span.first = static_cast<int>(from);
    // The s < in bound stops floating-point rounding of `to` from reading past the last source
    // index.
    for (int s = span.first; s < in && s < to; ++s) {
      const double cover = std::min<double>(s + 1, to) - std::max<double>(s, from);
      span.weights.push_back(cover / step);
    }
  }
  return spans;
}

}  // namespace

DecodedPicture ScalePicture(const DecodedPicture& source, int width, int height,
                            const uint32_t* key) {
  DecodedPicture out;
  // Any non-positive size yields an empty 0 x 0 picture.
  if (source.width <= 0 || source.height <= 0 || width <= 0 || height <= 0) return out;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<size_t>(width) * height);
  const std::vector<Span> columns = Spans(source.width, width);
  const std::vector<Span> rows = Spans(source.height, height);
  for (int y = 0; y < height; ++y) {
    const Span& row = rows[static_cast<size_t>(y)];
    for (int x = 0; x < width; ++x) {
      const Span& column = columns[static_cast<size_t>(x)];
      double sum[4] = {0, 0, 0, 0};
      double covered = 0;
      for (size_t j = 0; j < row.weights.size(); ++j) {
        const uint32_t* line =
            &source.pixels[static_cast<size_t>(row.first + static_cast<int>(j)) * source.width];
        for (size_t i = 0; i < column.weights.size(); ++i) {
          const uint32_t p = line[column.first + static_cast<int>(i)];
          // Only the RGB bytes are compared, so a key pixel matches whatever its alpha is.
          if (key != nullptr && (p & 0xFFFFFF) == (*key & 0xFFFFFF)) continue;
          const double w = row.weights[j] * column.weights[i];
          covered += w;
          for (int c = 0; c < 4; ++c) sum[c] += w * ((p >> (8 * c)) & 0xFF);
        }
      }
      uint32_t pixel = 0;
      // Less than half the weight counted means the pixel is mostly hole. Without a key, covered
      // is about 1 and the division only normalises. Otherwise covered is at least 0.5 here, so
      // the division has a real divisor.
      if (key != nullptr && covered < 0.5) {
        pixel = *key & 0xFFFFFF;
      } else {
        for (int c = 0; c < 4; ++c) {
          // Adding 0.5 rounds to the nearest value, and min caps the result at 255.
          const int value = static_cast<int>(sum[c] / covered + 0.5);
          pixel |= static_cast<uint32_t>(std::min(value, 255)) << (8 * c);
        }
      }
      out.pixels[static_cast<size_t>(y) * width + x] = pixel;
    }
  }
  return out;
}
