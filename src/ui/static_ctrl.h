// A label: optional picture, text in the current text colour, wrapped text
// centred vertically, and on request the widths of the lines the text
// breaks into (the dialog places neighbouring controls by them).
#pragma once
#include <cstdint>
#include <vector>

#include "ui/common_ctrl.h"

// The widths of the lines `text` breaks into at `width`: one line when it
// fits; otherwise between any two characters when the text has no space or
// the system language is Chinese or Japanese, else at spaces, word by word.
std::vector<int> MeasureLines(ISkinCanvas& canvas, const std::wstring& text, SkinFont font,
                              int width, uint16_t systemLanguageId);

class StaticCtrl : public CommonCtrl {
 public:
  using CommonCtrl::CommonCtrl;

  // Without a canvas it draws on the owner window's own.
  int Draw(ISkinCanvas* canvas) override;
  // On: the next drawing measures the lines once.
  virtual void SetLineMeasuring(bool on) { measureLines_ = on; }
  const std::vector<int>& LineWidths() const { return lineWidths_; }
  // The language line breaking follows; the system's default unless set.
  void SetLanguageId(uint16_t languageId) { languageId_ = languageId; }

 private:
  bool measureLines_ = false;
  std::vector<int> lineWidths_;
  uint16_t languageId_ = 0;
};
