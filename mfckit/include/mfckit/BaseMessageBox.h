// Modal message box in the skinned look: a picture, a word-wrapped text and one
// or two buttons, sized to its text and centred over its parent.
#pragma once

#include <mfckit/BaseDialogEx.h>

class CBaseMessageBox : public CBaseDialogEx {
 public:
  CBaseMessageBox(CWnd* parent, const CString& caption, const CString& text, BOOL twoButtons, int iconKind);

  CStatic m_wndText;
  CStatic m_wndPicture;
  CButton m_btnYes;
  CButton m_btnNo;
  CRect m_rcPicture, m_rcText, m_rcLeftButton, m_rcRightButton;
  CString m_strText;
  BOOL m_bTwoButtons;
  int m_nIconKind;
  CBitmap m_bmpIcon;

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  afx_msg void OnSize(UINT type, int cx, int cy);
  // Computes the four rectangles and returns the window size for the text.
  CSize ComputeLayout();

 private:
  DECLARE_MESSAGE_MAP()
};
