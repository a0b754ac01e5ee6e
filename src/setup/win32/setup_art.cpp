/*
 * Loads the setup pages' pictures at a DPI scale, creates their design-size fonts, and derives the
 * logo's design position and the failure picture's visible area from the loaded pictures. Load
 * must run before LogoLeft, LogoTop, FinishedBackgroundFitsPage and FailureContent, which all read
 * the loaded sizes or pixels; FailureContent combines the failure picture's pixels with the logo
 * position.
 */
#include "setup/win32/setup_art.h"

#include "config/localized_text.h"
#include "config/product_answers.h"
#include "resources/resource_ids.h"
#include "setup/page_layout.h"
#include "setup/page_texts_layout.h"
#include "setup/setup_window.h"

const wchar_t* BodyFaceName() {
  // Japanese systems, and languages whose body text needs CJK glyphs, get the CJK face; every
  // other case gets the default face.
  return IsJapaneseSystem() || BodyNeedsCjkFace(GetLanguageCode()) ? SkinCjkFaceName()
                                                                   : DefaultFaceName();
}

void SetupPictures::Load(const DpiScale& scale) {
  logoOutline.Load(IDB_LOGO_OUTLINE, scale);
  logoFilled.Load(IDB_LOGO_FILLED, scale);
  failurePicture.Load(IDB_FAILURE_PICTURE, scale);
  finishedBackground.Load(IDB_FINISHED_BACKGROUND, scale);
  welcomeBackground.Load(IDB_WELCOME_BACKGROUND, scale);
  productPicture.Load(IDB_PRODUCT_PICTURE, scale);
  // Key-coloured around it, as the page shows through there.
  finishedPicture.Load(IDB_FINISHED_PICTURE, scale, BMData::kKeyed);
  // 64-bit editions get title pictures of their own; index 0 is the dimmed one and 1 the full one.
  const bool is64 = Is64BitEdition();
  // The title stands on each page's own background.
  title[0].Load(is64 ? IDB_TITLE_X64_DIMMED : IDB_TITLE_DIMMED, scale, BMData::kKeyed);
  title[1].Load(is64 ? IDB_TITLE_X64 : IDB_TITLE, scale, BMData::kKeyed);
  const int closeIds[3] = {IDB_CLOSE_NORMAL, IDB_CLOSE_HOVER, IDB_CLOSE_PRESSED};
  // The finished page's close button changes only its normal picture; hover and pressed are shared
  // with the ordinary close button.
  const int closeDoneIds[3] = {IDB_FINISHED_CLOSE_NORMAL, IDB_CLOSE_HOVER, IDB_CLOSE_PRESSED};
  const int minIds[3] = {IDB_MINIMIZE_NORMAL, IDB_MINIMIZE_HOVER, IDB_MINIMIZE_PRESSED};
  const int minDoneIds[3] = {IDB_FINISHED_MINIMIZE_NORMAL, IDB_FINISHED_MINIMIZE_HOVER,
                             IDB_FINISHED_MINIMIZE_PRESSED};
  const int browseIds[3] = {IDB_FOLDER_NORMAL, IDB_FOLDER_HOVER, IDB_FOLDER_PRESSED};
  const int boxIds[4] = {IDB_CHECK_OFF, IDB_CHECK_OFF_HOVER, IDB_CHECK_ON, IDB_CHECK_ON_HOVER};
  const int customIds[4] = {IDB_CHEVRON_DOWN, IDB_CHEVRON_DOWN_HOVER, IDB_CHEVRON_UP,
                            IDB_CHEVRON_UP_HOVER};
  // The five button arrays each hold three states, so one loop fills them all; the check boxes and
  // the custom switch have four.
  for (int i = 0; i < 3; ++i) {
    close[i].Load(closeIds[i], scale);
    closeDone[i].Load(closeDoneIds[i], scale);
    minimize[i].Load(minIds[i], scale);
    minimizeDone[i].Load(minDoneIds[i], scale);
    browse[i].Load(browseIds[i], scale);
  }
  for (int i = 0; i < 4; ++i) {
    box[i].Load(boxIds[i], scale);
    custom[i].Load(customIds[i], scale);
  }
}

// Centres the logo across the page with integer division: were the page 600 wide, a 311-wide logo
// would start at 300 - 155 = 145.
int SetupPictures::LogoLeft() const { return kSetupDesignWidth / 2 - logoOutline.Width() / 2; }

int SetupPictures::LogoTop() const {
  // Centres the logo in the page height less its bottom 50 pixels, then lowers it 2 pixels: a
  // 400-high page and 311-high logo give (350 - 311) / 2 + 2 = 21.
  return (kSetupDesignHeight - 50 - logoOutline.Height()) / 2 + 2;
}

bool SetupPictures::FinishedBackgroundFitsPage() const {
  return finishedBackground.Width() == kSetupDesignWidth &&
         finishedBackground.Height() == kSetupDesignHeight;
}

SkinRect SetupPictures::FailureContent(const DpiScale& scale) const {
  const SkinRect pixels = PictureContentBounds(failurePicture.Pixels(), failurePicture.PixelWidth(),
                                               failurePicture.PixelHeight());
  // An empty box, with nothing visible found, is returned as is, without conversion or offset.
  if (pixels.Width() == 0) return pixels;
  // Left and top round down and right and bottom round up, so the design-pixel box still covers a
  // partly covered edge pixel.
  const SkinRect content{scale.ToDesign(pixels.left), scale.ToDesign(pixels.top),
                         scale.ToDesignCeil(pixels.right), scale.ToDesignCeil(pixels.bottom)};
  // Offset by the logo's place because the failure page draws its picture at the logo control's
  // rectangle.
  const int lx = LogoLeft(), ly = LogoTop();
  return SkinRect{content.left + lx, content.top + ly, content.right + lx, content.bottom + ly};
}

void SetupFonts::Create() {
  const wchar_t* cjk = SkinCjkFaceName();
  // The title has a fixed height in the CJK face; only the body font follows BodyFaceName.
  title = CreateSkinFont(29, false, cjk);  // 22 pt
  body = CreateSkinFont(kBodyFontHeight, false, BodyFaceName());
  button = CreateSkinFont(kButtonFontHeight, false, cjk);
  smallText = CreateSkinFont(14, false, cjk);
  label = CreateSkinFont(12, false, cjk);
}
