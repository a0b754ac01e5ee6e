#include "setup/win32/page_painters.h"

#include <mutex>
#include <string>

#include "config/localized_text.h"
#include "config/product_answers.h"
#include "download/download_progress.h"
#include "setup/page_texts_layout.h"
#include "system/tick_count.h"
#include "ui/info_view_text.h"
#include "ui/win32/info_view_dlg.h"

namespace {

// The light band under the welcome, finished and failure pages' pictures,
// and the area of the custom options below the page.
constexpr SkinColor kBandColor = 0xFDFBF7;
constexpr SkinColor kOptionsColor = 0xFFFEFC;
// The installation ripple advances one frame per 10 ms, however often the
// page is painted.
constexpr uint32_t kRippleFrameMs = 10;
// The installation percentage is white; a dark edge around its glyphs keeps
// it readable where the light page or a pale ring lies under it.
constexpr SkinColor kPercentEdgeColour = 0x9A3235;  // COLORREF of the dark accent

const SkinRect kPage{0, 0, kSetupDesignWidth, kSetupDesignHeight};
const SkinRect kBand{0, kSetupDesignHeight - kBandHeight, kSetupDesignWidth, kSetupDesignHeight};

}  // namespace

void PaintWelcomePage(GdiCanvas& canvas, const PageParts& parts, int designHeight) {
  canvas.Blit(FromPicture(parts.pictures.welcomeBackground), 0, 0, kSetupDesignWidth,
              kSetupDesignHeight);
  if (designHeight > kSetupDesignHeight) {
    canvas.Fill(SkinRect{0, kSetupDesignHeight, kSetupDesignWidth, designHeight}, kOptionsColor);
  }
  canvas.Fill(kBand, kBandColor);
  parts.controls.Draw(canvas);
}

void DownloadPagePainter::DrawCircularProgress(GdiCanvas& canvas, const PageParts& parts,
                                               int percent) {
  const BMData& outline = parts.pictures.logoOutline;
  const BMData& filled = parts.pictures.logoFilled;
  // At the window's scale: the ring's edge is drawn at device resolution.
  const int width = outline.PixelWidth(), height = outline.PixelHeight();
  if (width == 0 || filled.PixelWidth() != width || filled.PixelHeight() != height) return;
  CircularWipe(outline.Pixels(), filled.Pixels(), width, height, percent, wipe_);
  const CommonRect& r = parts.controls.Get(kCtrlLogo)->GetRect();
  canvas.DrawPixels(wipe_, width, height, r.Left(), r.Top());
}

void DownloadPagePainter::Paint(GdiCanvas& canvas, const PageParts& parts,
                                SetupController& controller) {
  canvas.Blit(FromPicture(parts.pictures.welcomeBackground), 0, 0, kSetupDesignWidth,
              kSetupDesignHeight);
  // The circle, the texts and the testers' view are read from one snapshot
  // of the engine's progress (at most one progress period old; it never
  // waits for the transfers). Without an engine the circle keeps the
  // percentage the engine last reported.
  const std::shared_ptr<const ProgressSnapshot> snapshot = controller.Download().Progress();
  const bool known = snapshot != nullptr;
  const uint64_t done = known ? static_cast<uint32_t>(snapshot->bytesWritten) : 0;
  const uint64_t total = known ? static_cast<uint32_t>(snapshot->fileSize) : 0;
  DrawCircularProgress(
      canvas, parts,
      known && total != 0 ? WholePercent(done, total) : controller.Download().Percent());
  // The testers' view refreshes once a second and does nothing when it is
  // not open.
  if (known) UpdateInfoView(ToInfoRanges(snapshot->ranges), snapshot->waitingForNetwork);
  const uint32_t now = GetTickCount32();
  // While the run waits for the network the page keeps its last speed.
  const uint32_t shown = speed_.Update(done, now, known && snapshot->waitingForNetwork);
  const DownloadPageTexts texts = MakeDownloadPageTexts(done, total, shown);
  const SkinColor colour = GetProductConfig()->GetTextColors().accent;
  SkinFont body = FromHandle(parts.fonts.body.get());
  const unsigned line = skin_format::kSingleLine | skin_format::kVCenter;
  const int top = kSetupDesignHeight - 47, bottom = kSetupDesignHeight - 27;
  if (texts.transferring) {
    canvas.DrawText(texts.speed, SkinRect{20, top, 120, bottom}, line | skin_format::kLeft, colour,
                    body);
    canvas.DrawText(texts.percent,
                    SkinRect{kSetupDesignWidth - 120, top, kSetupDesignWidth - 20, bottom},
                    line | skin_format::kRight, colour, body);
    // Centred between the speed and the percentage: the whole gap, as the
    // CJK face needs more than 300 pixels for this line.
    canvas.DrawText(GetLocalizedText(TextId::kDownloadingSetupFile),
                    SkinRect{120, top, kSetupDesignWidth - 120, bottom},
                    line | skin_format::kCenter, colour, body);
  } else {
    canvas.DrawText(GetLocalizedText(texts.waitingText),
                    SkinRect{40, top, kSetupDesignWidth - 40, bottom}, line | skin_format::kCenter,
                    colour, body);
  }
}

void InstallPagePainter::DrawRipple(GdiCanvas& canvas, const PageParts& parts, int perMille) {
  const SetupPictures& p = parts.pictures;
  const CommonRect& r = parts.controls.Get(kCtrlLogo)->GetRect();
  if (!p.FinishedBackgroundFitsPage()) {
    canvas.Blit(FromPicture(p.finishedBackground), 0, 0, kSetupDesignWidth, kSetupDesignHeight);
    canvas.Blit(FromPicture(p.productPicture), r.Left(), r.Top(), p.productPicture.Width(),
                p.productPicture.Height());
    return;
  }
  // Rings spread from the bottom centre while the clean page grows with the
  // progress. Computed at the window's scale, so the rings are drawn at
  // device resolution.
  const DpiScale& scale = canvas.Scale();
  const int width = p.finishedBackground.PixelWidth();
  const int height = p.finishedBackground.PixelHeight();
  const uint32_t now = GetTickCount32();
  if (!ripple_) {
    ripple_ =
        std::make_unique<RippleAnimation>(width, height, scale.ToDevice(kSetupDesignWidth / 2),
                                          scale.ToDevice(kSetupDesignHeight - 50),
                                          static_cast<double>(scale.Dpi()) / DpiScale::kDesignDpi);
    rippleTick_ = now;
  }
  const uint32_t frames = (now - rippleTick_) / kRippleFrameMs;
  rippleTick_ += frames * kRippleFrameMs;
  ripple_->Draw(p.finishedBackground.Pixels(), p.productPicture.Pixels(),
                p.productPicture.PixelWidth(), p.productPicture.PixelHeight(),
                scale.ToDevice(r.Left()), scale.ToDevice(r.Top()), perMille, now,
                static_cast<int>(frames), rippleFrame_);
  canvas.DrawPixels(rippleFrame_, width, height, 0, 0);
}

void InstallPagePainter::DrawPercent(GdiCanvas& canvas, const PageParts& parts, int perMille) {
  const std::wstring text = std::to_wstring(perMille / 10) + L"%";
  const SkinRect place{kSetupDesignWidth / 2 - 50, kSetupDesignHeight - 80,
                       kSetupDesignWidth / 2 + 50, kSetupDesignHeight - 20};
  const unsigned format = skin_format::kSingleLine | skin_format::kVCenter | skin_format::kCenter;
  SkinFont font = FromHandle(parts.fonts.title.get());
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (dx == 0 && dy == 0) continue;
      canvas.DrawText(
          text, SkinRect{place.left + dx, place.top + dy, place.right + dx, place.bottom + dy},
          format, kPercentEdgeColour, font);
    }
  }
  canvas.DrawText(text, place, format, 0xFFFFFF, font);
}

void InstallPagePainter::Paint(GdiCanvas& canvas, const PageParts& parts,
                               SetupController& controller) {
  const int perMille = controller.InstallProgress();
  DrawRipple(canvas, parts, perMille);
  if (controller.Flow().Animation() == kAnimInstalling) DrawPercent(canvas, parts, perMille);
  parts.controls.Draw(canvas);
}

void FinishedPagePainter::Paint(GdiCanvas& canvas, const PageParts& parts, bool showPicture) {
  const SetupPictures& p = parts.pictures;
  if (showPicture && p.FinishedBackgroundFitsPage()) {
    // The picture's key-coloured surroundings are skipped so the page
    // shows through around it.
    const CommonRect& r = parts.controls.Get(kCtrlLogo)->GetRect();
    const DpiScale& scale = canvas.Scale();
    frame_ = p.finishedBackground.Pixels();
    DrawKeyed(p.finishedPicture.Pixels(), p.finishedPicture.PixelWidth(),
              p.finishedPicture.PixelHeight(), kPictureKeyColour, frame_,
              p.finishedBackground.PixelWidth(), scale.ToDevice(r.Left() + 50),
              scale.ToDevice(r.Top()));
    canvas.DrawPixels(frame_, p.finishedBackground.PixelWidth(), p.finishedBackground.PixelHeight(),
                      0, 0);
  } else {
    canvas.Blit(FromPicture(p.finishedBackground), 0, 0, kSetupDesignWidth, kSetupDesignHeight);
  }
  canvas.Fill(kBand, kBandColor);
  parts.controls.Draw(canvas);
}

void PaintFailurePage(GdiCanvas& canvas, const PageParts& parts) {
  canvas.Fill(kPage, 0xFFFFFF);
  const CommonRect& r = parts.controls.Get(kCtrlLogo)->GetRect();
  const BMData& picture = parts.pictures.failurePicture;
  canvas.Blit(FromPicture(picture), r.Left(), r.Top(), picture.Width(), picture.Height());
  canvas.Fill(kBand, kBandColor);
  // Under the picture's content, in the largest body font that fits there,
  // broken into lines between words (page_texts_layout), each centred.
  const PagesLayout& layout = parts.controls.Layout();
  const SkinFont font = FromHandle(parts.controls.Font(layout.failureFont));
  const SkinColor colour = GetProductConfig()->GetTextColors().failureMessage;
  int top = layout.failureBox.top;
  for (const std::wstring& line : layout.failureLines) {
    const SkinRect place{layout.failureBox.left, top, layout.failureBox.right,
                         top + layout.failureLineHeight};
    canvas.DrawText(line, place, skin_format::kSingleLine | skin_format::kCenter, colour, font);
    top += layout.failureLineHeight;
  }
  std::lock_guard<std::recursive_mutex> hold(parts.controls.Lock());
  parts.controls.Get(kCtrlInstallButton)->Draw(&canvas);
  parts.controls.Get(kCtrlCloseButton)->Draw(&canvas);
}

void SetupPagePainter::Paint(GdiCanvas& canvas, const PageParts& parts, SetupController& controller,
                             int designHeight) {
  switch (controller.Flow().Page()) {
    case kPageWelcome:
      PaintWelcomePage(canvas, parts, designHeight);
      break;
    case kPageWorking:
      PaintWorkingPage(canvas, parts, controller);
      break;
    case kPageFinished:
      finished_.Paint(canvas, parts, controller.Flow().Animation() == kAnimFinished);
      break;
    default:
      PaintFailurePage(canvas, parts);
      break;
  }
}

void SetupPagePainter::PaintWorkingPage(GdiCanvas& canvas, const PageParts& parts,
                                        SetupController& controller) {
  {
    std::lock_guard<std::recursive_mutex> hold(parts.controls.Lock());
    parts.controls.Get(kCtrlCountdownText)->SetVisible(false);
  }
  if (controller.Download().Finished()) {
    install_.Paint(canvas, parts, controller);
  } else {
    download_.Paint(canvas, parts, controller);
  }
}
