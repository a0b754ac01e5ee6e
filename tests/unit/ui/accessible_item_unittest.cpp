/*
 * Checks that DescribeControl builds an AccItem from a live control and that DescribeProgress
 * reports a bounded percentage. The id, role and rectangle come from the arguments or the control.
 * The name, checked state and unavailable flag are read from the control unless a name is passed
 * in. Focus depends on both the focus flag and the role, and static text never reports itself as
 * focusable.
 */
#include "ui/accessible_item.h"

#include <gtest/gtest.h>

#include "ui/static_ctrl.h"
#include "ui_test_support.h"

namespace {

TEST(AccessibleItemTest, ControlsTellTheirRoleNameAndState) {
  ScriptedWindow owner;
  CheckButtonCtrlEx box(&owner, SkinRect{10, 20, 200, 40});
  box.SetText(L"Desktop-Verknüpfung erstellen");
  box.SetChecked(true);
  ButtonColorCtrlEx button(&owner, SkinRect{100, 300, 300, 340});
  button.SetText(L"Zum Installieren klicken");
  button.SetEnabled(false);
  ButtonCtrlEx picture(&owner, SkinRect{500, 0, 517, 21});
  StaticCtrl text(&owner, SkinRect{3, 311, 619, 348});
  text.SetText(L"Noch 30 Sekunden");

  // The final true marks this item as focused, so a check box reports both focusable and focused,
  // and its rect is the control's own rectangle unchanged.
  const AccItem b = DescribeControl(7, box, AccRole::kCheckBox, true);
  EXPECT_EQ(b.id, 7);
  EXPECT_EQ(b.role, AccRole::kCheckBox);
  EXPECT_EQ(b.name, L"Desktop-Verknüpfung erstellen");
  EXPECT_TRUE(b.checked);
  EXPECT_TRUE(b.focusable);
  EXPECT_TRUE(b.focused);
  EXPECT_FALSE(b.unavailable);
  EXPECT_EQ(b.rect, (SkinRect{10, 20, 200, 40}));
  // Checked is read from the control on each call, so the description changes after
  // SetChecked(false) even though the id and role stay the same.
  box.SetChecked(false);
  EXPECT_FALSE(DescribeControl(7, box, AccRole::kCheckBox, false).checked);

  const AccItem d = DescribeControl(0, button, AccRole::kPushButton, false);
  EXPECT_EQ(d.name, L"Zum Installieren klicken");
  // SetEnabled(false) on the control shows up as unavailable, while checked stays false for a push
  // button.
  EXPECT_TRUE(d.unavailable);
  EXPECT_FALSE(d.focused);
  EXPECT_FALSE(d.checked);

  // A picture-only button takes the name it is given.
  EXPECT_EQ(DescribeControl(1, picture, AccRole::kPushButton, false, L"Schließen").name,
            L"Schließen");
  // Text is read, never focused, even when the focus id names it.
  const AccItem t = DescribeControl(3, text, AccRole::kStaticText, true);
  EXPECT_EQ(t.name, L"Noch 30 Sekunden");
  EXPECT_FALSE(t.focusable);
  EXPECT_FALSE(t.focused);
}

TEST(AccessibleItemTest, TheProgressValueIsThePercentageWithinBounds) {
  const SkinRect r{155, 40, 466, 351};
  const AccItem p = DescribeProgress(4, r, L"Downloading", 42);
  EXPECT_EQ(p.role, AccRole::kProgressBar);
  EXPECT_EQ(p.name, L"Downloading");
  EXPECT_EQ(p.value, L"42%");
  // Values are clamped into 0..100 before formatting, so -3 reads "0%" and 250 reads "100%". An
  // empty name is accepted.
  EXPECT_EQ(DescribeProgress(4, r, L"", -3).value, L"0%");
  EXPECT_EQ(DescribeProgress(4, r, L"", 250).value, L"100%");
}

}  // namespace
