// Scaling a picture to the screen's scale: each output pixel is the average
// of the source area it covers (a box filter with fractional edges), so the
// 200 % artwork drawn at 150 % stays smooth, with no dropped rows or stair
// steps; above 200 % each pixel is spread over the area it covers.
#pragma once
#include <cstdint>

#include "ui/png_image.h"

// `source` scaled to width x height. Every channel, alpha too, is averaged. With a
// `key` colour (0x00RRGGBB, alpha ignored) the pixels of that colour count as
// holes: they are left out of the averages, and an output pixel that is
// mostly hole becomes the key colour itself, so keyed drawing still skips it.
DecodedPicture ScalePicture(const DecodedPicture& source, int width, int height,
                            const uint32_t* key = nullptr);
