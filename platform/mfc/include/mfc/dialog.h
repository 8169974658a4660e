// Dialogs: templates in the program's resources (control ids, positions and
// sizes in dialog units of the template's font), modal and modeless dialogs, and
// data exchange with its number formats and invalid-input prompts.
#pragma once

#include <mfc/wnd.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mfc {

// Control kinds of templates; Custom is a window of a registered class
// (WNDCLASS), which the program's object binds with DDX_Control.
enum class ControlKind { Button, Edit, Static, ComboBox, ListBox, Spin, Slider, Progress, ListView, Tab, Header, ScrollBar, Custom };

struct DialogControl {
  ControlKind kind;
  CString text;
  UINT id = 0;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  DWORD style = 0;                   // WS_ and the kind's style bits
  CString className{};               // the window class of a Custom control
  DWORD exStyle = 0;
};

struct DialogTemplate {
  DWORD style = WS_POPUP | WS_SYSMENU | DS_SETFONT;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  CString caption;
  CString face = "MS Shell Dlg";
  int pointSize = 8;
  std::vector<DialogControl> controls;
};

void RegisterDialog(UINT id, DialogTemplate tmpl);
const DialogTemplate* FindDialog(UINT id);

// Dialog templates as text, in the resource script's dialog statements:
//   #define IDC_GAIN 1001
//   130 DIALOGEX 0, 0, 300, 200
//   STYLE DS_SETFONT | WS_CHILD
//   CAPTION "General"
//   FONT 9, "MS Shell Dlg"
//   BEGIN
//       LTEXT "Gain:", IDC_STATIC, 10, 10, 40, 8
//       EDITTEXT IDC_GAIN, 60, 10, 40, 12, ES_AUTOHSCROLL | NOT WS_BORDER
//       CONTROL "", 1669, "MFCRangeSlider", WS_TABSTOP, 10, 30, 100, 15
//   END
// Names are the style names, the #defines of the text and the symbols given.
// Bad text throws std::invalid_argument naming the line.
using ResourceSymbols = std::map<std::string, long, std::less<>>;
std::vector<std::pair<UINT, DialogTemplate>> ParseDialogTemplates(
    std::string_view text, const ResourceSymbols& symbols = {});
// Parses and registers every dialog of the text; returns how many.
int LoadDialogTemplates(std::string_view text, const ResourceSymbols& symbols = {});

class CDataExchange;

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT idTemplate, CWnd* parent = nullptr);
  ~CDialog() override;

  virtual INT_PTR DoModal();
  virtual BOOL Create(UINT idTemplate, CWnd* parent = nullptr);
  // From a template the program built (not in the resources).
  BOOL CreateIndirect(const DialogTemplate& tmpl, CWnd* parent = nullptr);
  BOOL InitModalIndirect(const DialogTemplate& tmpl, CWnd* parent = nullptr);
  const DialogTemplate* Template() const;
  void EndDialog(int result);
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  // Dialog units of this dialog's font to pixels.
  void MapDialogRect(RECT* rc) const;
  void NextDlgCtrl() const;
  void GotoDlgCtrl(CWnd* ctrl);
  CWnd* GetParentWnd() const { return m_pParentWnd; }

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(CDataExchange*) {}
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  UINT m_nIDHelp = 0;
  UINT m_nIDTemplate = 0;
  CWnd* m_pParentWnd = nullptr;

 protected:
  const MessageMap* GetMessageMap() const override;
  static const MessageMap* GetThisMessageMap();

 private:
  BOOL CreateFromTemplate(UINT id, CWnd* parent);
  BOOL CreateFrom(const DialogTemplate& tmpl, CWnd* parent);
  std::unique_ptr<DialogTemplate> indirect_;
  int result_ = 0;
  bool modal_ = false;
  void* loop_ = nullptr;  // the modal loop while DoModal runs
  CFont font_;            // the template's font
  int baseX_ = 0, baseY_ = 0;
};

class CDialogEx : public CDialog {
 public:
  explicit CDialogEx(UINT idTemplate, CWnd* parent = nullptr) : CDialog(idTemplate, parent) {}
  void SetBackgroundColor(COLORREF color, BOOL repaint = TRUE);
};

// Thrown by CDataExchange::Fail after the prompt was shown; UpdateData catches it.
struct CUserException {};

class CDataExchange {
 public:
  CDataExchange(CWnd* dlg, BOOL save) : m_bSaveAndValidate(save), m_pDlgWnd(dlg) {}
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  [[noreturn]] void Fail();
  HWND m_hWndLastControl = nullptr;
  BOOL m_bEditLastControl = FALSE;
};

void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, long& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Text(CDataExchange* dx, int id, float& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
void DDX_Radio(CDataExchange* dx, int id, int& value);
void DDX_CBString(CDataExchange* dx, int id, CString& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDV_MinMaxInt(CDataExchange* dx, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxDouble(CDataExchange* dx, const double& value, double minVal, double maxVal);
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);

}  // namespace mfc
