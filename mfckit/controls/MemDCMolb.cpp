#include <mfckit/controls/MemDCMolb.h>

using namespace mfc;

// The layer has no printer DCs, so every target gets the off-screen bitmap.
CMemDCMolb::CMemDCMolb(CDC* target) : m_pDC(target), m_bMemDC(TRUE) {
  target->GetClipBox(&m_rect);
  CreateCompatibleDC(target);
  m_bitmap.CreateCompatibleBitmap(target, m_rect.Width(), m_rect.Height());
  m_pOldBitmap = SelectObject(&m_bitmap);
  SetWindowOrg(m_rect.left, m_rect.top);
  FillSolidRect(&m_rect, target->GetBkColor());
}

CMemDCMolb::~CMemDCMolb() {
  if (m_bMemDC) {
    m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left,
                  m_rect.top, SRCCOPY);
    SelectObject(m_pOldBitmap);
  }
  DeleteDC();
}
