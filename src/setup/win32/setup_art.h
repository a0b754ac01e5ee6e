// The setup window's pictures at its scale and its fonts. The controls refer
// to these objects, so pictures made again at a new scale are drawn by every
// control that shows them.
#pragma once
#include "ui/dpi_scale.h"
#include "ui/skin_types.h"
#include "ui/win32/gdi_handles.h"
#include "ui/win32/skin_drawing.h"

// The face of the download texts and the failure text: the Latin face has
// no kana, kanji or hanzi, so Japanese and Chinese texts (on a Japanese
// system, or those tables chosen on another one) take the CJK face the other
// texts use. Without it the Chinese failure text showed empty boxes.
const wchar_t* BodyFaceName();

// The pages' pictures (resource_ids.h names them).
struct SetupPictures {
  BMData logoOutline, logoFilled, failurePicture, finishedBackground, welcomeBackground,
      productPicture, finishedPicture;
  // Title: dimmed, full. Buttons: normal, hover, pressed. Check boxes and the
  // custom switch: off, off under the mouse, on, on under the mouse.
  BMData title[2], close[3], closeDone[3], minimize[3], minimizeDone[3], box[4], custom[4],
      browse[3];

  // Makes every picture again at `scale`.
  void Load(const DpiScale& scale);
  // The logo's place on the page (design pixels): centred above the band.
  int LogoLeft() const;
  int LogoTop() const;
  // Whether the finished background has the page's size (the pages that
  // animate it need that).
  bool FinishedBackgroundFitsPage() const;
  // What the failure picture shows, in window coordinates: found in the
  // picture's own pixels at `scale`, placed at the logo's place.
  SkinRect FailureContent(const DpiScale& scale) const;
};

// The pages' fonts at design size.
struct SetupFonts {
  gdi::Font title, body, button, smallText, label;

  void Create();
};
