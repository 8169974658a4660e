/*
 * Shows a message dialog with a picture, a text and one or two buttons, sized to fit the text.
 * OnInitDialog fills the controls, then lets ComputeLayout work out the control rectangles and the
 * outer window size. The MoveWindow that follows leads to OnSize, which puts the controls into
 * those rectangles, so the layout has to be computed before the window is resized.
 */
#include <mfckit/BaseMessageBox.h>
#include <mfckit/resources.h>

BEGIN_MESSAGE_MAP(CBaseMessageBox, CBaseDialogEx)
  ON_WM_SIZE()
END_MESSAGE_MAP()

CBaseMessageBox::CBaseMessageBox(CWnd* parent, const CString& caption, const CString& text, BOOL twoButtons, int iconKind)
    : CBaseDialogEx(KitRes().msgBoxTemplate, parent), m_strText(text), m_bTwoButtons(twoButtons), m_nIconKind(iconKind) {
  m_strTitle = caption;
}

void CBaseMessageBox::DoDataExchange(CDataExchange* dx) {
  CBaseDialogEx::DoDataExchange(dx);
  DDX_Control(dx, static_cast<int>(KitRes().msgText), m_wndText);
  DDX_Control(dx, static_cast<int>(KitRes().msgPicture), m_wndPicture);
  // Binding to the standard identifiers makes "Yes" end the dialog with IDOK and "No" with
  // IDCANCEL.
  DDX_Control(dx, IDOK, m_btnYes);
  DDX_Control(dx, IDCANCEL, m_btnNo);
}

CSize CBaseMessageBox::ComputeLayout() {
  const KitMetrics& m = g_kitMetrics;
  int h = 0;
  if (CDC* dc = GetDC()) {
    CFont* old = g_fontCaption.m_hObject ? dc->SelectObject(&g_fontCaption) : nullptr;
    CRect rc(0, 0, m.MsgTextWidth, m.MsgTextWidth);
    // DT_CALCRECT draws nothing and returns the height of the text wrapped at MsgTextWidth.
    // Without a device context h stays 0 and the picture alone sets the height.
    h = dc->DrawText(m_strText, &rc, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL);
    if (old) dc->SelectObject(old);
    ReleaseDC(dc);
  }
  int textOffset = 0, pictureOffset = 0, ch = h;
  // The taller of text and picture sets the content height and the other is centred on it: a text
  // 16 high beside a picture of 32 moves down by 8.
  if (h < m.MsgIconSize) {
    textOffset = (m.MsgIconSize - h) / 2;
    ch = m.MsgIconSize;
  } else {
    pictureOffset = (h - m.MsgIconSize) / 2;
  }
  int cw = 2 * m.MsgMargin + m.MsgIconSize + m.MsgSpacing + m.MsgTextWidth;
  int chh = 2 * m.MsgMargin + m.MsgSpacing + m.MsgButtonHeight + ch;
  m_rcPicture.SetRect(m.MsgMargin, m.MsgMargin + pictureOffset, m.MsgMargin + m.MsgIconSize,
                      m.MsgMargin + pictureOffset + m.MsgIconSize);
  int textLeft = m.MsgMargin + m.MsgIconSize + m.MsgSpacing;
  m_rcText.SetRect(textLeft, m.MsgMargin + textOffset, textLeft + m.MsgTextWidth, m.MsgMargin + textOffset + ch);
  // Buttons are measured back from the bottom right corner. For a client area of 352 by 137,
  // spacing 20 and buttons of 80 by 25, the right one is (252, 92, 332, 117) and the left one
  // starts at 152.
  m_rcRightButton.SetRect(cw - m.MsgSpacing - m.MsgButtonWidth, chh - m.MsgSpacing - m.MsgButtonHeight,
                          cw - m.MsgSpacing, chh - m.MsgSpacing);
  m_rcLeftButton = m_rcRightButton;
  m_rcLeftButton.OffsetRect(-(m.MsgButtonWidth + m.MsgSpacing), 0);
  // Turns the client size into the window size: a frame on both sides and at the bottom, the
  // caption at the top.
  return CSize(cw + 2 * m.FrameWidth, chh + m.CaptionHeight + m.FrameWidth);
}

BOOL CBaseMessageBox::OnInitDialog() {
  CBaseDialogEx::OnInitDialog();
  m_wndText.SetWindowText(m_strText);
  if (!m_bTwoButtons) m_btnNo.ShowWindow(SW_HIDE);
  const KitResources& res = KitRes();
  const UINT pictures[] = {res.iconInfo, res.iconWarning, res.iconError};
  // A kind outside 0 to 2 loads nothing, so a null bitmap handle is sent below.
  if (m_nIconKind >= 0 && m_nIconKind <= 2) m_bmpIcon.LoadBitmap(pictures[m_nIconKind]);
  m_wndPicture.SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_bmpIcon.m_hObject));
  m_btnYes.SetWindowText(g_bMessageBoxEnglish ? "Yes" : "是");
  m_btnNo.SetWindowText(g_bMessageBoxEnglish ? "No" : "否");
  for (CWnd* w : {static_cast<CWnd*>(&m_wndPicture), static_cast<CWnd*>(&m_wndText),
                  static_cast<CWnd*>(&m_btnYes), static_cast<CWnd*>(&m_btnNo)})
    w->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(g_fontCaption.m_hObject), TRUE);
  CSize size = ComputeLayout();
  MoveWindow(0, 0, size.cx, size.cy);
  CenterWindow(GetParent());
  return TRUE;
}

void CBaseMessageBox::OnSize(UINT type, int cx, int cy) {
  CBaseDialogEx::OnSize(type, cx, cy);
  // WM_SIZE can arrive while the dialog is being created, before DoDataExchange has attached the
  // controls.
  if (!m_wndPicture.GetSafeHwnd()) return;
  m_wndPicture.MoveWindow(&m_rcPicture);
  m_wndText.MoveWindow(&m_rcText);
  if (m_bTwoButtons) {
    m_btnNo.MoveWindow(&m_rcRightButton);
    m_btnYes.MoveWindow(&m_rcLeftButton);
  } else {
    // A lone button takes the right-hand place, which "No" has when there are two.
    m_btnYes.MoveWindow(&m_rcRightButton);
  }
}
