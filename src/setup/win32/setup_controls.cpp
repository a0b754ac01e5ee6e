/*
 * Builds the setup window's skinned controls from a table of rows, one per control id, and keeps
 * them placed for the current language and scale. The constructor lays out the pages' texts with a
 * scaled text measure, makes each control from its row, then moves the option rows and fits the
 * install button to that layout; Rescale repeats those layout steps under the lock. Draw paints in
 * kDrawOrder under the recursive lock that the painters also take, and MouseOrder hands out the
 * clickable controls in kMouseOrder. StyleFinishedPage switches the window buttons and the install
 * button to the finished page's look and widens that button.
 */
#include "setup/win32/setup_controls.h"

#include <optional>
#include <string>

#include "config/localized_text.h"
#include "config/product_answers.h"
#include "system/text_convert.h"
#include "ui/win32/gdi_canvas.h"

namespace {

using SkinColors = std::array<SkinColor, 4>;  // normal, hover, pressed, disabled

// Selects which control class NewControl builds and how many pictures it reads from the row.
enum class ControlKind {
  kPicture,        // one picture
  kLabel,          // a text
  kPictureButton,  // pictures normal, hover, pressed
  kColorButton,    // a text on coloured fills
  kCheckBox,       // a box (pictures off, off hover, on, on hover) and its label
  kLink,           // a text in the link colours
};

constexpr unsigned kLineLeft =
    skin_format::kSingleLine | skin_format::kVCenter | skin_format::kLeft;
constexpr unsigned kLineRight =
    skin_format::kSingleLine | skin_format::kVCenter | skin_format::kRight;
// The countdown's lines: wrapped, centred, kept to the bottom.
constexpr unsigned kWrappedBottom =
    skin_format::kWordBreak | skin_format::kBottom | skin_format::kCenter;

// One control as the table gives it; what a row leaves out keeps the
// control's own default.
struct ControlRow {
  // Defaults to one past the last valid id; Row always sets it before the row is stored in
  // controls_.
  SetupControl id = kSetupControlCount;
  ControlKind kind = ControlKind::kLabel;
  SkinRect rect{};
  // Becomes the control's value; rows without one, such as labels and pictures, skip SetValue.
  std::optional<int> command;
  const wchar_t* text = nullptr;
  HFONT font = nullptr;
  // Every optional field is applied by MakeControl only when the row sets it, so an unset field
  // leaves the control's own default.
  std::optional<SkinColors> colors;    // of the text by state (buttons, boxes, links)
  std::optional<SkinColor> textColor;  // of a label
  std::optional<unsigned> format;
  // Points at the first of an array in SetupPictures: one entry for a picture, three for a picture
  // button, four for a check box.
  const BMData* pictures = nullptr;  // as many as the kind shows
  // Colour button: the outer and the inner fill, and the inner fill's inset.
  SkinColors outer{}, inner{};
  // Read only by colour buttons, as the gap between the outer and inner fills.
  int inset = 0;
  // Check box: the box picture's and the label's x, y, width and height
  // within the control.
  SkinRect image{}, textPart{};
};

// Common start for every row; the helpers below fill in what their kind needs.
ControlRow Row(SetupControl id, ControlKind kind, const SkinRect& rect) {
  ControlRow row;
  row.id = id;
  row.kind = kind;
  row.rect = rect;
  return row;
}

ControlRow PictureRow(SetupControl id, const SkinRect& rect, const BMData& picture) {
  ControlRow row = Row(id, ControlKind::kPicture, rect);
  row.pictures = &picture;
  return row;
}

ControlRow LabelRow(SetupControl id, const SkinRect& rect, HFONT font, SkinColor colour,
                    unsigned format) {
  ControlRow row = Row(id, ControlKind::kLabel, rect);
  row.font = font;
  row.textColor = colour;
  row.format = format;
  return row;
}

ControlRow PictureButtonRow(SetupControl id, const SkinRect& rect, int command,
                            const BMData* pictures) {
  ControlRow row = Row(id, ControlKind::kPictureButton, rect);
  row.command = command;
  row.pictures = pictures;
  return row;
}

ControlRow CheckRow(SetupControl id, const SkinRect& rect, int command, TextId text, HFONT font,
                    const TextColors& colours, const BMData* pictures) {
  ControlRow row = Row(id, ControlKind::kCheckBox, rect);
  row.command = command;
  row.text = GetLocalizedText(text);
  row.font = font;
  // Normal and disabled labels take the countdown colour, hover and pressed the accent.
  row.colors = SkinColors{colours.countdown, colours.accent, colours.accent, colours.countdown};
  row.format = kLineLeft;
  row.pictures = pictures;
  const int height = rect.bottom - rect.top;
  // Centres the 14 by 14 box vertically: a 26-high row puts it at y (26 - 14) / 2 = 6.
  row.image = SkinRect{0, (height - 14) / 2, 14, 14};
  // The label starts kCheckTextOffset in from the left and takes the rest of the control's width
  // and its full height.
  row.textPart = SkinRect{kCheckTextOffset, 0, rect.right - rect.left - kCheckTextOffset, height};
  return row;
}

ControlRow LinkRow(SetupControl id, const SkinRect& rect, int command, TextId text,
                   SkinColor colour) {
  ControlRow row = Row(id, ControlKind::kLink, rect);
  row.command = command;
  row.text = GetLocalizedText(text);
  // A link keeps one colour in all four states.
  row.colors = SkinColors{colour, colour, colour, colour};
  row.format = kLineLeft;
  return row;
}

ControlRow InstallButtonRow(const SkinRect& rect, HFONT font, const InstallButtonColors& c) {
  ControlRow row = Row(kCtrlInstallButton, ControlKind::kColorButton, rect);
  row.command = kCmdInstall;
  row.font = font;
  row.colors = SkinColors{c.text.normal, c.text.hover, c.text.pressed, c.text.disabled};
  row.outer = {c.outerFill.normal, c.outerFill.hover, c.outerFill.pressed, c.outerFill.disabled};
  row.inner = {c.innerFill.normal, c.innerFill.hover, c.innerFill.pressed, c.innerFill.disabled};
  // The inner fill sits 2 pixels inside the outer one.
  row.inset = 2;
  return row;
}

// The custom switch: its label right-aligned up to the chevron, longer words
// growing to the left.
ControlRow CustomSwitchRow(const SetupFonts& fonts, const TextColors& colours,
                           const SetupPictures& pictures) {
  const int right = kSetupDesignWidth, bottom = kSetupDesignHeight;
  ControlRow row =
      CheckRow(kCtrlCustomCheck, SkinRect{right - 148, bottom - 46, right - 13, bottom - 20},
               kCmdCustom, TextId::kCustom, fonts.smallText.get(), colours, pictures.custom);
  // The control is 135 by 26; the 14 by 8 chevron sits at x 115, and the label part runs from x
  // -100 for 210 pixels, ending at 110, just left of the chevron, so right-aligned text can extend
  // past the control's left edge.
  row.image = SkinRect{115, 9, 14, 8};
  row.textPart = SkinRect{-100, 0, 210, 26};
  row.format = kLineRight;
  return row;
}

LayoutMetrics LanguageMetrics() {
  LayoutMetrics metrics{};
  // Each metric is read by its index, so the array's size decides how many are fetched.
  for (size_t i = 0; i < metrics.size(); ++i) metrics[i] = GetLayoutMetric(static_cast<int>(i));
  return metrics;
}

// Every control of the pages.
std::vector<ControlRow> ControlTable(const SetupPictures& pictures, const SetupFonts& fonts,
                                     const PagesLayout& layout) {
  // The page's right edge and the band's bottom (the folder row lies below it).
  const int right = kSetupDesignWidth, bottom = kSetupDesignHeight;
  // Text colours are fetched once and shared by every row that needs them.
  const TextColors text = GetProductConfig()->GetTextColors();
  const HFONT optionFont = fonts.smallText.get();
  // The logo control is 311 by 311 at the logo's computed place, which the failure and install
  // painters also draw at.
  const int lx = pictures.LogoLeft(), ly = pictures.LogoTop();
  // Row order here is irrelevant; the constructor stores each control by its id, and drawing and
  // mouse order come from kDrawOrder and kMouseOrder.
  return {
      InstallButtonRow(InstallButtonBase(LanguageMetrics()), fonts.button.get(),
                       GetProductConfig()->GetInstallButtonColors()),
      PictureButtonRow(kCtrlCloseButton, SkinRect{right - 22, 0, right - 5, 21}, kCmdClose,
                       pictures.close),
      PictureButtonRow(kCtrlMinimizeButton, SkinRect{right - 42, 0, right - 25, 21}, kCmdMinimize,
                       pictures.minimize),
      PictureButtonRow(kCtrlBrowseButton, SkinRect{549, bottom + 43, 578, bottom + 69}, kCmdBrowse,
                       pictures.browse),
      LabelRow(kCtrlCountdownText, SkinRect{3, bottom - 94, right - 3, bottom - 57}, optionFont,
               text.countdown, kWrappedBottom),
      PictureRow(kCtrlLogo, SkinRect{lx, ly, lx + 311, ly + 311}, pictures.logoOutline),
      PictureRow(kCtrlTitleImage, SkinRect{0, 0, 206, 45}, pictures.title[0]),
      PictureRow(kCtrlTitleImageAlt, SkinRect{0, 0, 206, 45}, pictures.title[1]),
      LabelRow(kCtrlVersionLabel, SkinRect{13, 39, 413, 59}, fonts.label.get(), text.versionLabel,
               kLineLeft),
      CustomSwitchRow(fonts, text, pictures),
      CheckRow(kCtrlAcceptCheck, layout.accept.check, kCmdAccept, TextId::kAccept, optionFont, text,
               pictures.box),
      CheckRow(kCtrlDesktopCheck, layout.desktop.check, kCmdDesktop, TextId::kCreateDesktopShortcut,
               optionFont, text, pictures.box),
      CheckRow(kCtrlRunAfterCheck, layout.runAfter.check, kCmdRunAfter, TextId::kStartAfterInstall,
               optionFont, text, pictures.box),
      CheckRow(kCtrlJoinCheck, layout.join.check, kCmdJoin, TextId::kJoin, optionFont, text,
               pictures.box),
      LinkRow(kCtrlLicenseLink, layout.accept.link, kCmdLicense, TextId::kUserLicenseAgreement,
              text.accent),
      LinkRow(kCtrlPrivacyLink, layout.join.link, kCmdPrivacy, TextId::kImprovementProgram,
              text.accent),
  };
}

// The control of `row`'s kind with what only that kind has.
std::unique_ptr<CommonCtrl> NewControl(ISkinWindow* owner, const ControlRow& row) {
  // Picture kinds read p as an array of their state count; in ControlTable every row of those
  // kinds sets pictures.
  const BMData* p = row.pictures;
  switch (row.kind) {
    case ControlKind::kColorButton: {
      auto made = std::make_unique<ButtonColorCtrlEx>(owner, row.rect);
      made->SetOuterColors(row.outer[0], row.outer[1], row.outer[2], row.outer[3]);
      made->SetInnerColors(row.inner[0], row.inner[1], row.inner[2], row.inner[3]);
      made->SetInset(row.inset);
      return made;
    }
    case ControlKind::kCheckBox: {
      auto made = std::make_unique<CheckButtonCtrlEx>(owner, row.rect);
      // The unchecked faces are given as off, off-hover, off-hover, off and the checked ones as
      // on, on-hover, on-hover, on, so the pressed face repeats hover and the last repeats the
      // first.
      made->SetBitmaps(FromPicture(p[0]), FromPicture(p[1]), FromPicture(p[1]), FromPicture(p[0]));
      made->SetCheckedBitmaps(FromPicture(p[2]), FromPicture(p[3]), FromPicture(p[3]),
                              FromPicture(p[2]));
      made->SetImageRect(row.image.left, row.image.top, row.image.right, row.image.bottom);
      made->SetTextPartRect(row.textPart.left, row.textPart.top, row.textPart.right,
                            row.textPart.bottom);
      return made;
    }
    case ControlKind::kPictureButton: {
      auto made = std::make_unique<ButtonCtrlEx>(owner, row.rect);
      // The fourth face reuses the normal picture.
      made->SetBitmaps(FromPicture(p[0]), FromPicture(p[1]), FromPicture(p[2]), FromPicture(p[0]));
      return made;
    }
    case ControlKind::kLink:
      return std::make_unique<HyLinkCtrlEx>(owner, row.rect);
    case ControlKind::kPicture: {
      auto made = std::make_unique<StaticCtrl>(owner, row.rect);
      made->SetBitmaps(FromPicture(p[0]), nullptr, nullptr, nullptr);
      return made;
    }
    // A label is a plain StaticCtrl without pictures; its text, font, colour and format come from
    // MakeControl.
    case ControlKind::kLabel:
      break;
  }
  return std::make_unique<StaticCtrl>(owner, row.rect);
}

// The one maker: the kind's control, then what every control has.
std::unique_ptr<CommonCtrl> MakeControl(ISkinWindow* owner, const ControlRow& row) {
  // Kind-specific setup first, then each shared setting only when the row provides it.
  std::unique_ptr<CommonCtrl> made = NewControl(owner, row);
  if (row.command) made->SetValue(*row.command);
  if (row.text != nullptr) made->SetText(row.text);
  if (row.font != nullptr) made->SetFont(FromHandle(row.font));
  if (const auto& c = row.colors) made->SetColors((*c)[0], (*c)[1], (*c)[2], (*c)[3]);
  if (row.textColor) made->SetTextColor(*row.textColor);
  if (row.format) made->SetFormat(*row.format);
  // Any row with pictures has them drawn, whatever its kind.
  if (row.pictures != nullptr) made->SetDrawBitmap(true);
  return made;
}

// The drawing order: the pictures first, the buttons on top.
constexpr SetupControl kDrawOrder[] = {
    kCtrlLogo,          kCtrlTitleImage,    kCtrlTitleImageAlt, kCtrlVersionLabel,
    kCtrlCountdownText, kCtrlCustomCheck,   kCtrlAcceptCheck,   kCtrlLicenseLink,
    kCtrlBrowseButton,  kCtrlDesktopCheck,  kCtrlRunAfterCheck, kCtrlJoinCheck,
    kCtrlPrivacyLink,   kCtrlInstallButton, kCtrlCloseButton,   kCtrlMinimizeButton};
// The order in which the controls are offered the mouse.
constexpr SetupControl kMouseOrder[] = {kCtrlInstallButton, kCtrlCloseButton,  kCtrlMinimizeButton,
                                        kCtrlCustomCheck,   kCtrlAcceptCheck,  kCtrlLicenseLink,
                                        kCtrlBrowseButton,  kCtrlDesktopCheck, kCtrlRunAfterCheck,
                                        kCtrlJoinCheck,     kCtrlPrivacyLink};

}  // namespace

SetupControls::SetupControls(ISkinWindow* owner, const SetupPictures& pictures,
                             const SetupFonts& fonts, const DpiScale& scale)
    : measure_(SkinCjkFaceName(), BodyFaceName()) {
  // The layout must exist before the table is built, since the option rows and links take their
  // rectangles from layout_.
  LayOut(pictures, scale);
  for (const ControlRow& row : ControlTable(pictures, fonts, layout_)) {
    // Each id appears once in the table, so each row fills its own slot of controls_.
    controls_[row.id] = MakeControl(owner, row);
  }
  // Replaces each option row's table font with one sized to that row's computed font height.
  PlaceOptionRows();
  // The install button may grow up to the custom box's label.
  installBase_ = InstallButtonBase(LanguageMetrics());
  installMaxWidth_ = layout_.installMaxWidth;
  // FitInstallButton uses layoutMeasure_, which LayOut made above.
  FitInstallButton();
}

void SetupControls::LayOut(const SetupPictures& pictures, const DpiScale& scale) {
  // Made again each time so measurements follow the new scale; FitInstallButton relies on the
  // latest one.
  layoutMeasure_ = std::make_unique<ScaledTextMeasure>(measure_, scale);
  const std::wstring siteName = AnsiToWide(GetProductConfig()->GetDownloadSiteName());
  layout_ = LayOutPages(LoadPageTexts(GetLocalizedTexts(), siteName), LanguageMetrics(),
                        pictures.FailureContent(scale), *layoutMeasure_);
}

void SetupControls::Rescale(const SetupPictures& pictures, const DpiScale& scale) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  LayOut(pictures, scale);
  PlaceOptionRows();
  // Once StyleFinishedPage has raised the limit to the page width less 40 this test fails, so a
  // rescale keeps the finished page's wider limit instead of the layout's.
  if (installMaxWidth_ < kSetupDesignWidth - 40) installMaxWidth_ = layout_.installMaxWidth;
  FitInstallButton();
}

CommonCtrl* SetupControls::Get(SetupControl control) const {
  // Ids outside the table's range give null rather than indexing controls_.
  if (control < 0 || control >= kSetupControlCount) return nullptr;
  return controls_[control].get();
}

ButtonCtrlEx* SetupControls::Button(SetupControl control) const {
  // dynamic_cast gives null when the control is not of that class.
  return dynamic_cast<ButtonCtrlEx*>(Get(control));
}

CheckButtonCtrl* SetupControls::Check(SetupControl control) const {
  return dynamic_cast<CheckButtonCtrl*>(Get(control));
}

std::vector<ButtonCtrlEx*> SetupControls::MouseOrder() const {
  std::vector<ButtonCtrlEx*> order;
  // One entry per id, in kMouseOrder's sequence, so callers offer the mouse to the install and
  // window buttons first.
  for (SetupControl id : kMouseOrder) order.push_back(Button(id));
  return order;
}

void SetupControls::Draw(ISkinCanvas& canvas) const {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (SetupControl id : kDrawOrder) {
    if (CommonCtrl* c = Get(id)) c->Draw(&canvas);
  }
}

void SetupControls::PlaceOptionRows() {
  // The option rows as the language's texts need them (page_texts_layout).
  auto row = [&](SetupControl id, const OptionRow& place) {
    // The static_cast holds because these ids come from CheckRow, which makes kCheckBox, built as
    // CheckButtonCtrlEx.
    auto& box = static_cast<CheckButtonCtrlEx&>(*controls_[id]);
    box.SetRect(place.check);
    // The label part is recomputed for the row's new width and height.
    box.SetTextPartRect(kCheckTextOffset, 0, place.check.Width() - kCheckTextOffset,
                        place.check.Height());
    // The font is taken from measure_'s cache, which keeps the handle alive for the life of this
    // object.
    box.SetFont(FromHandle(measure_.Font(PageFont{PageFace::kSkin, place.fontHeight})));
  };
  row(kCtrlAcceptCheck, layout_.accept);
  row(kCtrlDesktopCheck, layout_.desktop);
  row(kCtrlRunAfterCheck, layout_.runAfter);
  row(kCtrlJoinCheck, layout_.join);
  auto link = [&](SetupControl id, const OptionRow& place) {
    CommonCtrl& made = *controls_[id];
    made.SetRect(place.link);
    made.SetFont(FromHandle(measure_.Font(PageFont{PageFace::kSkin, place.fontHeight})));
  };
  link(kCtrlLicenseLink, layout_.accept);
  link(kCtrlPrivacyLink, layout_.join);
}

void SetupControls::FitInstallButton() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  CommonCtrl* install = Get(kCtrlInstallButton);
  if (install == nullptr) return;
  // Where the custom box is hidden (the failure page) nothing stands beside
  // the button but the band's edges.
  const CommonCtrl* custom = Get(kCtrlCustomCheck);
  // When the custom box is hidden the limit widens to the page width less 20 pixels on each side.
  const bool besideCustom = custom != nullptr && custom->IsVisible();
  const ButtonFit fit = FitInstallButtonText(
      install->GetText(), installBase_, besideCustom ? installMaxWidth_ : kSetupDesignWidth - 40,
      *layoutMeasure_);
  // The fit gives both the rectangle and the font height that let the button's text fit within the
  // limit.
  install->SetRect(fit.rect);
  install->SetFont(FromHandle(measure_.Font(PageFont{PageFace::kSkin, fit.fontHeight})));
}

void SetupControls::StyleFinishedPage(const SetupPictures& pictures) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // Same face order as NewControl's picture buttons: normal, hover, pressed, then normal again.
  auto faces = [](CommonCtrl& button, const BMData* p) {
    button.SetBitmaps(FromPicture(p[0]), FromPicture(p[1]), FromPicture(p[2]), FromPicture(p[0]));
  };
  faces(*controls_[kCtrlCloseButton], pictures.closeDone);
  faces(*controls_[kCtrlMinimizeButton], pictures.minimizeDone);
  // The finished page's button is 200 pixels wider and has the whole band.
  if (installBase_.Width() < kSetupDesignWidth - 100) {
    installBase_ = SkinRect{installBase_.left - 100, installBase_.top, installBase_.right + 100,
                            installBase_.bottom};
  }
  // From here Rescale keeps this limit, because its test no longer passes.
  installMaxWidth_ = kSetupDesignWidth - 40;
  FitInstallButton();
  auto& install = static_cast<ButtonColorCtrlEx&>(*controls_[kCtrlInstallButton]);
  // Replaces the four state text colours and sets both fills to 0 in all four states.
  install.SetColors(0xBF5300, 0x9300DF, 0xBF5300, 0xD7D7D7);
  install.SetOuterColors(0, 0, 0, 0);
  install.SetInnerColors(0, 0, 0, 0);
}
