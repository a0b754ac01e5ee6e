#include "ui/dpi_scale.h"

namespace {

// Floor division for negative values too (positions left of or above the
// window).
int FloorDiv(long long value, long long divisor) {
  const long long q = value / divisor;
  return static_cast<int>((value % divisor != 0 && (value < 0) != (divisor < 0)) ? q - 1 : q);
}

}  // namespace

int DpiScale::ToDevice(int design) const {
  return FloorDiv(static_cast<long long>(design) * dpi_ + kDesignDpi / 2, kDesignDpi);
}

SkinRect DpiScale::ToDevice(const SkinRect& design) const {
  return SkinRect{ToDevice(design.left), ToDevice(design.top), ToDevice(design.right),
                  ToDevice(design.bottom)};
}

int DpiScale::ToDesign(int device) const {
  // The inverse of ToDevice's rounding: design pixel v covers the device
  // pixels from ToDevice(v) up to ToDevice(v + 1), where v * dpi <= 96 *
  // device + 47.
  return FloorDiv(static_cast<long long>(device) * kDesignDpi + kDesignDpi / 2 - 1, dpi_);
}

int DpiScale::ToDesignCeil(int device) const {
  return -FloorDiv(-static_cast<long long>(device) * kDesignDpi, dpi_);
}
