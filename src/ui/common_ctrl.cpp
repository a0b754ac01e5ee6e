/*
 * Base behaviour shared by every control: the rectangle copied into a CommonRect, an
 * edge-inclusive hit test, and fill and blit helpers that do nothing without a canvas or bitmap.
 */
#include "ui/common_ctrl.h"

CommonCtrl::CommonCtrl(ISkinWindow* owner, const SkinRect& rect) : owner_(owner) {
  rect_.Set(rect.left, rect.top, rect.right, rect.bottom);
}

void CommonCtrl::FillColor(ISkinCanvas* canvas, const SkinRect& rect, SkinColor color) {
  if (canvas != nullptr) canvas->Fill(rect, color);
}

bool CommonCtrl::HitTest(int x, int y) const {
  // Edges count as inside: for a rectangle 10,10,50,30 the point (50,30) hits.
  return rect_.Left() <= x && x <= rect_.Right() && rect_.Top() <= y && y <= rect_.Bottom();
}

void CommonCtrl::BlitAt(ISkinCanvas* canvas, SkinBitmap bitmap, int x, int y, int width,
                        int height) {
  if (canvas == nullptr || bitmap == nullptr) return;
  canvas->Blit(bitmap, x, y, width, height);
}

void CommonCtrl::BlitInRect(ISkinCanvas* canvas, SkinBitmap bitmap) {
  BlitAt(canvas, bitmap, rect_.Left(), rect_.Top(), rect_.Width(), rect_.Height());
}
