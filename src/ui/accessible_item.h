// What a screen reader is told of one skinned control, without Windows: its
// role, its name (the text it shows, or a name given for a picture), its
// state and value. The window side answers the accessibility queries from
// these items.
#pragma once
#include <string>

#include "ui/button_ctrls.h"

enum class AccRole { kPushButton, kCheckBox, kLink, kProgressBar, kStaticText };

struct AccItem {
  int id = -1;
  AccRole role = AccRole::kStaticText;
  std::wstring name;
  std::wstring value;  // a progress bar's percentage, "42%"
  SkinRect rect;
  bool checked = false;
  bool focused = false;
  bool focusable = false;
  bool unavailable = false;
};

// `control` as a screen reader sees it: its text is its name unless
// `pictureName` is given (a control that shows only a picture); check boxes
// say whether they are ticked; the clickable ones take the focus, and a
// disabled one is unavailable.
AccItem DescribeControl(int id, const CommonCtrl& control, AccRole role, bool focused,
                        const std::wstring& pictureName = std::wstring());

// A progress bar over `rect` named `name`, its value the percentage.
AccItem DescribeProgress(int id, const SkinRect& rect, const std::wstring& name, int percent);
