// The installation page's picture: grey rings spreading from a point at the
// bottom centre while a clean circle of the background grows with the
// installation progress until it covers the frame. Pure computation on
// 32-bit pixel buffers (rows from the top); the window only shows frames.
#pragma once
#include <cstdint>
#include <vector>

#include "ui/skin_types.h"

// Distance of each pixel of a width x height frame from (cx, cy).
std::vector<double> DistanceMap(int width, int height, int cx, int cy);

// Draws `picture` (pictureWidth x pictureHeight) into `frame` (frameWidth
// wide, rows from the top) with its top-left corner at (left, top), skipping
// the pixels whose colour (0x00RRGGBB, alpha ignored) is `key` and whatever
// falls outside the frame. The finished page's picture lies on the key colour.
void DrawKeyed(const std::vector<uint32_t>& picture, int pictureWidth, int pictureHeight,
               uint32_t key, std::vector<uint32_t>& frame, int frameWidth, int left, int top);

class RippleAnimation {
 public:
  struct Ring {
    uint32_t birth = 0;  // tick (ms)
    double radius = 0;
    double strength = 0;
  };
  static constexpr int kLookupSize = 1024;
  static constexpr uint32_t kRingPeriodMs = 700;
  static constexpr uint32_t kRingLifeMs = 5000;

  // The centre C of a width x height frame; the distance map is made here,
  // once, so a frame costs one table lookup per pixel. Radii, growth and the
  // reveal are in units of `pixelsPerUnit` frame pixels: a frame drawn at
  // twice the window's design size (2) shows the same rings at the same
  // speed, at its own resolution.
  RippleAnimation(int width, int height, int cx, int cy, double pixelsPerUnit = 1);

  // One frame into `out` for `perMille` of the installation at tick `now`:
  // `background` (width x height) revealed inside the growing circle, rings
  // outside it, and `product` (productWidth x productHeight, white pixels
  // skipped) at `productPlace` until the circle reaches that corner.
  // `frames` is how many frame periods passed since the last call: the
  // circle grows by at most one pixel per period.
  void Draw(const std::vector<uint32_t>& background, const std::vector<uint32_t>& product,
            int productWidth, int productHeight, int productLeft, int productTop, int perMille,
            uint32_t now, int frames, std::vector<uint32_t>& out);

  // The reveal radius of the last frame, the corner distance R (C to (0, 0)).
  int RevealRadius() const { return reveal_; }
  int CornerRadius() const { return cornerRadius_; }
  const std::vector<Ring>& Rings() const { return rings_; }
  const std::vector<uint32_t>& Lookup() const { return lookup_; }

  // Rings born, grown, faded and dropped for tick `now`. An empty list (the
  // first frame) starts with the rings of a whole ring life, one per period,
  // so the page is covered by rings from its first frame on.
  void UpdateRings(uint32_t now);
  // The colour by distance for the current rings.
  void BuildLookup();

 private:
  int width_, height_, cx_, cy_;
  double pixelsPerUnit_;
  std::vector<double> distance_;  // in units
  int cornerRadius_;
  int frameCount_ = 0;
  int reveal_ = 0;
  std::vector<Ring> rings_;  // oldest first
  std::vector<uint32_t> lookup_;
};
