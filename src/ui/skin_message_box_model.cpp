/*
 * Models the message box on a 480 x 225 design. The constructor places every control at fixed
 * coordinates and registers only the three buttons with input_, so mouse handling reaches only
 * them. It hides the second button, shows it in two-button mode and otherwise centres the first.
 * Paint draws the bands and then drawn_ in order. OnCommand records which recognised value ended
 * the box, and the two answer functions turn that result into the caller's reply.
 */
#include "ui/skin_message_box_model.h"

namespace {
constexpr SkinColor kWhite = SkinRgb(255, 255, 255);
constexpr SkinColor kMessageColor = SkinRgb(55, 55, 55);
}  // namespace

SkinMessageBoxModel::SkinMessageBoxModel(ISkinWindow* window, int32_t mode,
                                         const SkinMessageTexts& texts, const SkinMessageArt& art)
    : mode_(mode),
      title_(window, SkinRect{10, 5, 380, 30}),
      close_(window, SkinRect{461, 0, 478, 21}),
      icon_(window, SkinRect{20, 97, 50, 127}),
      message_(window, SkinRect{60, 36, 470, 171}),
      first_(window, SkinRect{260, 182, 360, 214}),
      second_(window, SkinRect{370, 182, 470, 214}),
      drawn_{&title_, &close_, &icon_, &message_, &first_, &second_} {
  title_.SetTextColor(kWhite);
  title_.SetFormat(skin_format::kVCenter | skin_format::kSingleLine);
  title_.SetText(texts.title);
  title_.SetFont(art.font);

  close_.SetDrawBitmap(true);
  close_.SetValue(kSkinMessageClose);
  close_.SetColors(kWhite, kWhite, kWhite, kWhite);
  // The buttons here get no fourth picture.
  close_.SetBitmaps(art.close[0], art.close[1], art.close[2], nullptr);

  icon_.SetDrawBitmap(true);
  icon_.SetBitmaps(art.icon, nullptr, nullptr, nullptr);

  message_.SetTextColor(kMessageColor);
  message_.SetFormat(skin_format::kWordBreak | skin_format::kEditControl);
  message_.SetText(texts.message);
  message_.SetFont(art.font);

  for (ButtonCtrlEx* button : {&first_, &second_}) {
    button->SetDrawBitmap(true);
    button->SetColors(kWhite, kWhite, kWhite, kWhite);
    button->SetBitmaps(art.button[0], art.button[1], art.button[2], nullptr);
    button->SetFont(art.font);
  }
  first_.SetValue(kSkinMessageFirst);
  first_.SetText(texts.firstButton);
  second_.SetValue(kSkinMessageSecond);
  second_.SetText(texts.secondButton);
  // The second button stays hidden unless the mode asks for two buttons.
  second_.SetVisible(false);

  input_.Add(&close_);
  input_.Add(&first_);
  input_.Add(&second_);

  if (mode_ == kSkinMessageTwoButtons) {
    second_.SetVisible(true);
  } else {
    // The lone button runs from 190 to 290, so its centre of 240 is half the design width.
    first_.SetRect(SkinRect{190, 182, 290, 214});
  }
}

void SkinMessageBoxModel::Paint(ISkinCanvas& canvas) {
  canvas.Fill(SkinRect{0, 0, kDesignWidth, kDesignHeight}, kWhite);
  canvas.Fill(SkinRect{0, 0, kDesignWidth, kTitleBandHeight}, kTitleBand);
  canvas.Fill(SkinRect{0, kDesignHeight - kButtonBandHeight, kDesignWidth, kDesignHeight},
              kButtonBand);
  for (CommonCtrl* control : drawn_) control->Draw(&canvas);
}

bool SkinMessageBoxModel::OnCommand(uintptr_t wParam) {
  // Only the low word is compared, so a notification code in the high word does not change the
  // value; for example 0x0000065D gives 1629.
  const auto value = static_cast<int32_t>(wParam & 0xFFFF);
  switch (value) {
    case kSkinMessageClose:
    case kSkinMessageReserved:
    case kSkinMessageOther:
    case kSkinMessageFirst:
    case kSkinMessageSecond:
      // result_ stays kSkinMessageOther until one of these values arrives.
      result_ = value;
      return true;
    default:
      return false;
  }
}

int32_t ShowSkinMessageAnswer(int32_t boxResult) {
  // The reserved value and the second button are both answered as kSkinMessageOther.
  if (boxResult == kSkinMessageClose || boxResult == kSkinMessageFirst) return boxResult;
  return kSkinMessageOther;
}

int32_t AskSkinMessageAnswer(int32_t boxResult) {
  // Every result other than the first button, the close mark included, answers kSkinMessageSecond.
  return boxResult == kSkinMessageFirst ? kSkinMessageFirst : kSkinMessageSecond;
}
