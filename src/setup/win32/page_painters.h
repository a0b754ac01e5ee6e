// The setup window's pages as they are painted, one painter per page: the
// welcome page, the download and the installation (the working page), the
// finished page and the failure page. Each draws in design pixels on the
// window's off-screen canvas.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "setup/download_page.h"
#include "setup/install_animation.h"
#include "setup/setup_controller.h"
#include "setup/win32/setup_art.h"
#include "setup/win32/setup_controls.h"
#include "ui/win32/gdi_canvas.h"

// What the painters draw from.
struct PageParts {
  const SetupPictures& pictures;
  const SetupFonts& fonts;
  SetupControls& controls;
};

// The welcome page, with the custom options' area below it while the window
// is `designHeight` tall.
void PaintWelcomePage(GdiCanvas& canvas, const PageParts& parts, int designHeight);

// The download: the logo filling as the package arrives, the speed, the
// percentage, and the testers' view of the ranges.
class DownloadPagePainter {
 public:
  void Paint(GdiCanvas& canvas, const PageParts& parts, SetupController& controller);

 private:
  void DrawCircularProgress(GdiCanvas& canvas, const PageParts& parts, int percent);

  SpeedSampler speed_;
  std::vector<uint32_t> wipe_;
};

// The installation: rings spreading over the clean page as it grows with the
// progress, and the percentage.
class InstallPagePainter {
 public:
  void Paint(GdiCanvas& canvas, const PageParts& parts, SetupController& controller);
  // The animation is made again at the next paint (a new scale).
  void Reset() { ripple_.reset(); }

 private:
  void DrawRipple(GdiCanvas& canvas, const PageParts& parts, int perMille);
  void DrawPercent(GdiCanvas& canvas, const PageParts& parts, int perMille);

  std::unique_ptr<RippleAnimation> ripple_;
  uint32_t rippleTick_ = 0;
  std::vector<uint32_t> rippleFrame_;
};

// The finished page: its picture over the page's background once the
// finished animation is reached.
class FinishedPagePainter {
 public:
  void Paint(GdiCanvas& canvas, const PageParts& parts, bool showPicture);

 private:
  std::vector<uint32_t> frame_;  // the background and the picture
};

// The failure page: its picture and the failure text under it.
void PaintFailurePage(GdiCanvas& canvas, const PageParts& parts);

// The page the flow is on, by its painter.
class SetupPagePainter {
 public:
  void Paint(GdiCanvas& canvas, const PageParts& parts, SetupController& controller,
             int designHeight);
  // At a new scale.
  void Rescale() { install_.Reset(); }

 private:
  // The download until the package is there, then the installation.
  void PaintWorkingPage(GdiCanvas& canvas, const PageParts& parts, SetupController& controller);

  DownloadPagePainter download_;
  InstallPagePainter install_;
  FinishedPagePainter finished_;
};
