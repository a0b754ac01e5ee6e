#include "setup/install_animation.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kGrowthPerMs = 0.178;
constexpr double kStrength = 0.05;
constexpr uint32_t kFadeMs = 2000;
constexpr double kGrey = 0x99;
constexpr int kStartRadius = 15;

// A grey level in all four bytes, as the lookup holds it.
uint32_t GreyPixel(double level) {
  const auto byte = static_cast<uint32_t>(std::clamp(level, 0.0, 255.0)) & 0xFF;
  return byte * 0x01010101u;
}

uint32_t Blend(uint32_t a, uint32_t b, double weightOfB) {
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    const auto c = static_cast<uint32_t>(ca + (cb - ca) * weightOfB + 0.5);
    result |= (std::min<uint32_t>(c, 255) & 0xFF) << shift;
  }
  return result;
}

}  // namespace

std::vector<double> DistanceMap(int width, int height, int cx, int cy) {
  std::vector<double> map(static_cast<size_t>(std::max(width, 0)) *
                          static_cast<size_t>(std::max(height, 0)));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      map[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          std::hypot(x - cx, y - cy);
    }
  }
  return map;
}

RippleAnimation::RippleAnimation(int width, int height, int cx, int cy, double pixelsPerUnit)
    : width_(width),
      height_(height),
      cx_(cx),
      cy_(cy),
      pixelsPerUnit_(pixelsPerUnit > 0 ? pixelsPerUnit : 1),
      distance_(DistanceMap(width, height, cx, cy)),
      cornerRadius_(static_cast<int>(std::hypot(cx, cy) / pixelsPerUnit_)),
      lookup_(kLookupSize, 0xFFFFFFFFu) {
  for (double& d : distance_) d /= pixelsPerUnit_;
}

void RippleAnimation::UpdateRings(uint32_t now) {
  rings_.erase(std::remove_if(rings_.begin(), rings_.end(),
                              [&](const Ring& r) { return now - r.birth >= kRingLifeMs; }),
               rings_.end());
  if (rings_.empty()) {
    // The lookup is white beyond the oldest ring, and a ring needs R / 0.178
    // ms (about 2.7 s in the setup window) to reach the top corners: rings
    // born only from now on would leave white wedges there for that long,
    // most of a short installation. So the list starts as if rings had been
    // spreading for a whole ring life; the oldest then lies beyond the
    // corners from the first frame on (the same after a pause of more than
    // a ring life without frames).
    for (uint32_t age = (kRingLifeMs - 1) / kRingPeriodMs * kRingPeriodMs;; age -= kRingPeriodMs) {
      rings_.push_back(Ring{now - age});
      if (age == 0) break;
    }
  } else if (now - rings_.back().birth >= kRingPeriodMs) {
    rings_.push_back(Ring{now});
  }
  for (Ring& r : rings_) {
    const uint32_t age = now - r.birth;
    r.radius = age * kGrowthPerMs;
    r.strength = age + kFadeMs <= kRingLifeMs
                     ? kStrength
                     : (kRingLifeMs - age) * (kStrength / static_cast<double>(kFadeMs));
  }
}

void RippleAnimation::BuildLookup() {
  std::fill(lookup_.begin(), lookup_.end(), 0xFFFFFFFFu);
  double running = 255;
  int outer = -1;                    // beyond the oldest ring everything stays white
  for (const Ring& ring : rings_) {  // oldest (largest) first
    running = ring.strength * kGrey + (1 - ring.strength) * running;
    const int from = std::clamp(static_cast<int>(ring.radius), 0, kLookupSize);
    // From this ring's radius up to the previous, larger ring.
    if (outer > from)
      std::fill(lookup_.begin() + from, lookup_.begin() + outer, GreyPixel(running));
    outer = from;
  }
  if (outer > 0) {
    const double inner = kStrength * kGrey + (1 - kStrength) * running;
    std::fill(lookup_.begin(), lookup_.begin() + outer, GreyPixel(inner));
  }
}

void RippleAnimation::Draw(const std::vector<uint32_t>& background,
                           const std::vector<uint32_t>& product, int productWidth,
                           int productHeight, int productLeft, int productTop, int perMille,
                           uint32_t now, int frames, std::vector<uint32_t>& out) {
  const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  out.assign(count, 0xFFFFFFFFu);
  if (background.size() < count) return;
  frameCount_ += std::max(frames, 0);
  const int target =
      (cornerRadius_ - kStartRadius) * std::clamp(perMille, 0, 1000) / 1000 + kStartRadius;
  reveal_ = std::min(frameCount_, target);
  UpdateRings(now);
  BuildLookup();

  const double productCorner = std::hypot(productLeft - cx_, productTop - cy_) / pixelsPerUnit_;
  const bool showProduct =
      reveal_ < productCorner &&
      product.size() >= static_cast<size_t>(productWidth) * static_cast<size_t>(productHeight);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const size_t i =
          static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
      const double d = distance_[i];
      if (d < reveal_ - 1) {
        out[i] = background[i];
        continue;
      }
      uint32_t pixel = lookup_[std::min(static_cast<size_t>(d), lookup_.size() - 1)];
      const int px = x - productLeft, py = y - productTop;
      if (showProduct && px >= 0 && py >= 0 && px < productWidth && py < productHeight) {
        const uint32_t p = product[static_cast<size_t>(py) * static_cast<size_t>(productWidth) +
                                   static_cast<size_t>(px)];
        if ((p & 0xFFFFFF) != 0xFFFFFF) pixel = p;
      }
      // The border ring blends into the revealed background.
      out[i] = d < reveal_ ? Blend(background[i], pixel, d - (reveal_ - 1)) : pixel;
    }
  }
}

void DrawKeyed(const std::vector<uint32_t>& picture, int pictureWidth, int pictureHeight,
               uint32_t key, std::vector<uint32_t>& frame, int frameWidth, int left, int top) {
  if (pictureWidth <= 0 || pictureHeight <= 0 || frameWidth <= 0 ||
      picture.size() < static_cast<size_t>(pictureWidth) * static_cast<size_t>(pictureHeight)) {
    return;
  }
  const int frameHeight = static_cast<int>(frame.size() / static_cast<size_t>(frameWidth));
  for (int y = std::max(0, -top); y < pictureHeight && top + y < frameHeight; ++y) {
    for (int x = std::max(0, -left); x < pictureWidth && left + x < frameWidth; ++x) {
      const uint32_t p = picture[static_cast<size_t>(y) * static_cast<size_t>(pictureWidth) +
                                 static_cast<size_t>(x)];
      if ((p & 0xFFFFFF) == (key & 0xFFFFFF)) continue;
      frame[static_cast<size_t>(top + y) * static_cast<size_t>(frameWidth) +
            static_cast<size_t>(left + x)] = p;
    }
  }
}
