// The setup window's skinned controls: made from one table of rows by one
// maker, placed where the pages' text layout puts them, drawn and given the
// mouse in fixed orders. The controller changes them on the installation
// worker while the window thread paints: Lock() guards them.
#pragma once
#include <windows.h>

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "setup/page_texts_layout.h"
#include "setup/scaled_text_measure.h"
#include "setup/setup_window.h"
#include "setup/win32/gdi_text_measure.h"
#include "setup/win32/setup_art.h"
#include "ui/button_ctrls.h"
#include "ui/static_ctrl.h"

class SetupControls {
 public:
  // Lays the pages' texts out at `scale` and makes every control; the
  // pictures and fonts outlive this object.
  SetupControls(ISkinWindow* owner, const SetupPictures& pictures, const SetupFonts& fonts,
                const DpiScale& scale);

  // At a new scale (the pictures already made again for it): the texts are
  // measured again in the fonts of that scale, the rows and the install
  // button laid out anew.
  void Rescale(const SetupPictures& pictures, const DpiScale& scale);

  // Null for the native folder box and for ids that name no control.
  CommonCtrl* Get(SetupControl control) const;
  ButtonCtrlEx* Button(SetupControl control) const;
  CheckButtonCtrl* Check(SetupControl control) const;
  // Every control that takes the mouse, in the order it is offered.
  std::vector<ButtonCtrlEx*> MouseOrder() const;
  // Every visible control, in the pages' drawing order.
  void Draw(ISkinCanvas& canvas) const;

  // Lays the install button out for its current text: widened up to the
  // room beside the custom box, its font shrunk when even that is too narrow.
  void FitInstallButton();
  // The finished page's looks: the install button widened and recoloured as
  // the start button, the close and minimise buttons in their finished-page
  // pictures.
  void StyleFinishedPage(const SetupPictures& pictures);

  const PagesLayout& Layout() const { return layout_; }
  HFONT Font(const PageFont& font) const { return measure_.Font(font); }
  std::recursive_mutex& Lock() const { return lock_; }

 private:
  // The pages' texts laid out in the language's metrics at the current scale.
  void LayOut(const SetupPictures& pictures, const DpiScale& scale);
  // The option rows and their links where the layout puts them.
  void PlaceOptionRows();

  GdiTextMeasure measure_;
  std::unique_ptr<ScaledTextMeasure> layoutMeasure_;
  PagesLayout layout_;
  // The install button's place by the language's metric, and how wide it may
  // grow: up to the custom box's label on the welcome page, wider later.
  SkinRect installBase_{};
  int installMaxWidth_ = 0;
  std::array<std::unique_ptr<CommonCtrl>, kSetupControlCount> controls_;
  mutable std::recursive_mutex lock_;
};
