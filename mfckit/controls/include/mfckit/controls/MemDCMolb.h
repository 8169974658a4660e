// A memory device context: drawing goes to an off-screen bitmap of the target's
// clip box, copied to the target when the object is destroyed. A printing
// target is drawn on directly.
#pragma once

#include <mfc/mfc.h>

class CMemDCMolb : public mfc::CDC {
 public:
  explicit CMemDCMolb(mfc::CDC* target);
  ~CMemDCMolb() override;
  CMemDCMolb* operator->() { return this; }

  mfc::CBitmap m_bitmap;
  mfc::CBitmap* m_pOldBitmap = nullptr;
  mfc::CDC* m_pDC;
  mfc::CRect m_rect;
  mfc::BOOL m_bMemDC;
};
