/*
 * Builds the accessibility items from controls and progress values; each call fills a fresh
 * AccItem and keeps no state.
 */
#include "ui/accessible_item.h"

AccItem DescribeControl(int id, const CommonCtrl& control, AccRole role, bool focused,
                        const std::wstring& pictureName) {
  AccItem item;
  item.id = id;
  item.role = role;
  item.name = pictureName.empty() ? control.GetText() : pictureName;
  item.rect = control.GetRect().ToSkinRect();
  // Only the check box role reports ticked, so a check button described under another role stays
  // unchecked.
  if (const auto* box = dynamic_cast<const CheckButtonCtrl*>(&control)) {
    item.checked = role == AccRole::kCheckBox && box->IsChecked();
  }
  item.focusable = dynamic_cast<const ButtonCtrlEx*>(&control) != nullptr;
  item.focused = item.focusable && focused;
  item.unavailable = !control.IsEnabled();
  return item;
}

AccItem DescribeProgress(int id, const SkinRect& rect, const std::wstring& name, int percent) {
  AccItem item;
  item.id = id;
  item.role = AccRole::kProgressBar;
  item.name = name;
  item.rect = rect;
  // The percentage is clamped first: -5 reads "0%" and 130 reads "100%".
  item.value = std::to_wstring(percent < 0 ? 0 : (percent > 100 ? 100 : percent)) + L"%";
  return item;
}
