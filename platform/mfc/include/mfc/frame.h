// Frame windows of the feature pack: the frame with its menu bar, toolbars,
// status bar and docking panes, the visual manager, the context-menu manager
// and the run-time classes the document template creates its objects from.
// The bars are Qt's (QMainWindow, QMenuBar, QToolBar, QStatusBar, QDockWidget)
// inside the frame's client area; the view and the docking panes are windows of
// the layer laid over the places Qt's main window gives them.
#pragma once

#include <mfc/menu.h>
#include <mfc/wnd.h>

#include <map>
#include <memory>
#include <vector>

class QAction;
class QToolBar;
class QMainWindow;
class QWidget;

namespace mfc {

// ---- run-time classes --------------------------------------------------------

struct CRuntimeClass {
  const char* m_lpszClassName;
  CCmdTarget* (*m_pfnCreateObject)();
  CCmdTarget* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
};

#define RUNTIME_CLASS(theClass) (&theClass::class##theClass)
#define DECLARE_DYNCREATE(theClass)                                         \
 public:                                                                    \
  static const ::mfc::CRuntimeClass class##theClass;                        \
  static ::mfc::CCmdTarget* CreateObject();                                 \
  virtual const ::mfc::CRuntimeClass* GetRuntimeClass() const { return &class##theClass; }
#define IMPLEMENT_DYNCREATE(theClass, baseClass)                            \
  ::mfc::CCmdTarget* theClass::CreateObject() { return new theClass; }      \
  const ::mfc::CRuntimeClass theClass::class##theClass = {#theClass, &theClass::CreateObject};

// ---- string resources ------------------------------------------------------

// The program's string table: prompts and tool tips of commands ("prompt\ntip"),
// status-bar pane prototypes, document-template strings.
BOOL LoadResourceString(UINT id, CString& text);

// Toolbar resources: the command of each button (0 = separator) and the size of
// one button image in the resource's bitmap strip.
void RegisterToolBar(UINT id, std::vector<UINT> commands, CSize imageSize);

// Accelerator tables: keys (virtual-key codes with FVIRTKEY) and modifiers
// that stand for commands.
struct ACCEL {
  BYTE fVirt = 0;
  WORD key = 0;
  WORD cmd = 0;
};
enum : BYTE { FVIRTKEY = 0x01, FNOINVERT = 0x02, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10 };
struct HACCEL__;
using HACCEL = HACCEL__*;
void RegisterAccelerators(UINT id, std::vector<ACCEL> table);
HACCEL LoadAccelerators(UINT id);
// A key press that the table binds becomes WM_COMMAND (notification code 1)
// sent to the window; TRUE when it did. `modifiers` holds FSHIFT, FCONTROL and
// FALT as they are held (the keyboard's state when -1).
int TranslateAccelerator(HWND wnd, HACCEL table, MSG* msg, int modifiers = -1);

// ---- ids, styles and messages ---------------------------------------------

enum : UINT {
  ID_SEPARATOR = 0,
  AFX_IDW_PANE_FIRST = 0xE900, AFX_IDW_TOOLBAR = 0xE800, AFX_IDW_STATUS_BAR = 0xE801,
  AFX_IDW_MENUBAR = 0xE81A, AFX_IDS_IDLEMESSAGE = 0xE001, AFX_IDS_APP_TITLE = 0xE000,
  ID_APP_EXIT = 0xE141, ID_APP_ABOUT = 0xE140, ID_FILE_NEW = 0xE100, ID_FILE_OPEN = 0xE101,
};
// Frame styles.
enum : DWORD { FWS_ADDTOTITLE = 0x00008000, FWS_PREFIXTITLE = 0x00040000, WS_OVERLAPPEDWINDOW = 0x00CF0000 };
// Bar styles (control styles and pane styles).
enum : DWORD {
  CBRS_ALIGN_LEFT = 0x1000, CBRS_ALIGN_TOP = 0x2000, CBRS_ALIGN_RIGHT = 0x4000,
  CBRS_ALIGN_BOTTOM = 0x8000, CBRS_ALIGN_ANY = 0xF000, CBRS_TOP = CBRS_ALIGN_TOP | 0x0400,
  CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | 0x0200, CBRS_LEFT = CBRS_ALIGN_LEFT | 0x0100,
  CBRS_RIGHT = CBRS_ALIGN_RIGHT | 0x0080, CBRS_GRIPPER = 0x00400000, CBRS_TOOLTIPS = 0x0010,
  CBRS_FLYBY = 0x0020, CBRS_SIZE_DYNAMIC = 0x0040, CBRS_FLOAT_MULTI = 0x0004,
  CBRS_BORDER_ANY = 0x000F00, TBSTYLE_FLAT = 0x0800,
  AFX_DEFAULT_TOOLBAR_STYLE = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC,
  AFX_CBRS_REGULAR_TABS = 0x1, AFX_DEFAULT_DOCKING_PANE_STYLE = 0x3F,
};
// Status-bar pane styles.
enum : UINT {
  SBPS_NORMAL = 0x0000, SBPS_NOBORDERS = 0x0100, SBPS_POPOUT = 0x0200, SBPS_OWNERDRAW = 0x1000,
  SBPS_DISABLED = 0x04000000, SBPS_STRETCH = 0x08000000,
};
enum : UINT { SBT_NOBORDERS = 0x0100 };
// Layout of a status pane: its text width plus this border is its width.
inline constexpr int kStatusPaneBorder = 4;
// The gap between two status panes.
inline constexpr int kStatusPaneGap = 2;

inline constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;
// Registered messages of the toolbar framework.
inline const UINT AFX_WM_RESETTOOLBAR = RegisterWindowMessage("AFX_WM_RESETTOOLBAR");
inline const UINT AFX_WM_TOOLBARMENU = RegisterWindowMessage("AFX_WM_TOOLBARMENU");
enum : UINT { DT_SMART = 2, DT_IMMEDIATE = 1 };

// What PreCreateWindow sees of a window about to be created.
CREATESTRUCT MakeCreateStruct(LPCTSTR className, LPCTSTR name, DWORD style, const RECT& rc,
                              CWnd* parent, DWORD exStyle = 0);

class CDocument;
class CDocTemplate;
class CFrameWnd;
class CView;
struct CCreateContext;

// ---- panes ------------------------------------------------------------------

// What every bar and docking pane has: a parent frame, pane styles, docking
// sides and visibility.
class CBasePane : public CWnd {
 public:
  CFrameWnd* GetParentFrame() const;
  DWORD GetPaneStyle() const { return paneStyle_; }
  virtual void SetPaneStyle(DWORD style) { paneStyle_ = style; }
  void EnableDocking(DWORD sides) { dockSides_ = sides; }
  DWORD GetEnabledAlignment() const { return dockSides_; }
  virtual void ShowPane(BOOL show, BOOL delay, BOOL activate);
  virtual BOOL IsVisible() const;
  virtual void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) {}
  // The Qt widget that the frame's main window docks or shows (bar or dock).
  QWidget* DockWidget() const { return dock_; }

 protected:
  friend class CFrameWnd;
  void SetDockWidget(QWidget* w) { dock_ = w; }
  DWORD paneStyle_ = 0;
  DWORD dockSides_ = 0;
  QWidget* dock_ = nullptr;
};

class CPane : public CBasePane {};

class CMFCToolBar : public CPane {
 public:
  CMFCToolBar();
  ~CMFCToolBar() override;
  BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = TBSTYLE_FLAT,
                DWORD style = AFX_DEFAULT_TOOLBAR_STYLE, CRect borders = CRect(1, 1, 1, 1),
                UINT id = AFX_IDW_TOOLBAR);
  BOOL Create(CWnd* parent, DWORD style = AFX_DEFAULT_TOOLBAR_STYLE, UINT id = AFX_IDW_TOOLBAR) {
    return CreateEx(parent, TBSTYLE_FLAT, style, CRect(1, 1, 1, 1), id);
  }
  // Buttons from a toolbar resource; images from the first bitmap of
  // (hot, cold, the resource's own) that the program registered. Each
  // button's command shows its image from the menu-image bitmap (else the
  // button's) in the frame's menus.
  BOOL LoadToolBar(UINT id, UINT coldBitmap = 0, UINT menuBitmap = 0, BOOL locked = FALSE,
                   UINT disabledBitmap = 0, UINT menuDisabledBitmap = 0, UINT hotBitmap = 0);
  int GetCount() const;
  UINT GetItemID(int index) const;
  int CommandToIndex(UINT id) const;
  BOOL RemoveButton(int index);
  void RemoveAllButtons();
  void SetSizes(SIZE button, SIZE image);
  // The size of a menu item that shows a command's image, and of the image.
  static void SetMenuSizes(SIZE button, SIZE image) {
    MenuSizes() = {CSize(button), CSize(image)};
  }
  static CSize GetMenuButtonSize() { return MenuSizes().first; }
  static CSize GetMenuImageSize() { return MenuSizes().second; }
  CSize GetButtonSize() const { return buttonSize_; }
  void SetBorders(int = 0, int = 0, int = 0, int = 0) {}
  void SetBorders(const RECT&) {}
  virtual void AdjustLayout();
  virtual CSize CalcFixedLayout(BOOL stretch, BOOL horz);
  // The smallest size the bar may be given.
  virtual void GetMinSize(CSize& size) const { size = CSize(0, 0); }
  void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
  // The button's state as the update handlers left it.
  BOOL IsButtonEnabled(int index) const;
  BOOL IsButtonChecked(int index) const;
  // Clicks button `index` as the user would.
  void ClickButton(int index);
  // Where button `index` lies, in the bar's client coordinates.
  void GetItemRect(int index, RECT* rc) const;

 private:
  static std::pair<CSize, CSize>& MenuSizes() {
    static std::pair<CSize, CSize> sizes{CSize(23, 22), CSize(16, 15)};
    return sizes;
  }
  struct Button;
  std::vector<Button> buttons_;
  CSize buttonSize_{23, 22};
  CSize imageSize_{16, 15};
  QImage* strip_ = nullptr;
  void Rebuild();
};

class CMFCMenuBar : public CMFCToolBar {
 public:
  CMFCMenuBar();
  ~CMFCMenuBar() override;
  BOOL Create(CWnd* parent, DWORD style = AFX_DEFAULT_TOOLBAR_STYLE, UINT id = AFX_IDW_MENUBAR);
  BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = TBSTYLE_FLAT,
                DWORD style = AFX_DEFAULT_TOOLBAR_STYLE, CRect borders = CRect(1, 1, 1, 1),
                UINT id = AFX_IDW_MENUBAR);
  // Shows the menu resource (the frame's own when the bar is created).
  BOOL CreateFromMenu(UINT menuId);
  UINT GetMenuResource() const { return menuId_; }
  static void SetMenuFont(const LOGFONT* lf, BOOL horz = TRUE);
  static void SetShowAllCommands(BOOL = TRUE) {}
  static void SetForceDownArrows(BOOL) {}
  static void EnableMenuShadows(BOOL = TRUE) {}
  void SetRecentlyUsedMenus(BOOL) {}
  // Top-level popup titles and, by command, the items as the update handlers
  // left them (for tests and the frame's accelerators).
  std::vector<CString> PopupTitles() const;
  BOOL IsItemEnabled(UINT command) const;
  BOOL IsItemChecked(UINT command) const;
  // Runs the update handlers of one top-level popup, as opening it does.
  void UpdatePopup(int index);
  // Chooses an item, as a click on it does.
  BOOL Invoke(UINT command);

 private:
  UINT menuId_ = 0;
  std::multimap<UINT, QAction*> actions_;
};

class CMFCStatusBar : public CPane {
 public:
  CMFCStatusBar();
  ~CMFCStatusBar() override;
  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
              UINT id = AFX_IDW_STATUS_BAR);
  BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = 0, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT id = AFX_IDW_STATUS_BAR) {
    return Create(parent, style, id);
  }
  // One pane per id; the id's string is the pane's prototype text, whose width
  // is the pane's text width. ID_SEPARATOR is the message pane.
  BOOL SetIndicators(const UINT* ids, int count);
  int GetCount() const;
  UINT GetItemID(int index) const;
  int CommandToIndex(UINT id) const;
  void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
  void SetPaneInfo(int index, UINT id, UINT style, int width);
  UINT GetPaneStyle(int index) const;
  void SetPaneStyle(int index, UINT style);
  using CBasePane::SetPaneStyle;
  using CBasePane::GetPaneStyle;
  // The pane's whole width: text width plus the pane border.
  int GetPaneWidth(int index) const;
  void SetPaneWidth(int index, int textWidth);
  BOOL SetPaneText(int index, LPCTSTR text, BOOL update = TRUE);
  CString GetPaneText(int index) const;
  void GetPaneText(int index, CString& text) const { text = GetPaneText(index); }
  void SetPaneTextColor(int index, COLORREF color = static_cast<COLORREF>(-1), BOOL update = TRUE);
  void SetPaneBackgroundColor(int index, COLORREF color = static_cast<COLORREF>(-1), BOOL update = TRUE);
  COLORREF GetPaneTextColor(int index) const;
  BOOL IsPaneEnabled(int index) const;
  void GetItemRect(int index, RECT* rc) const;
  void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

 private:
  struct Pane;
  std::vector<Pane> panes_;
  void Apply(int index);
  friend class StatusPaneCmdUI;
};

// The classic status bar has the same panes.
class CStatusBar : public CMFCStatusBar {};

// A docking pane: a window of its own that the frame docks at one side; its
// caption is the dock's title.
class CDockablePane : public CPane {
 public:
  CDockablePane();
  ~CDockablePane() override;
  virtual BOOL Create(LPCTSTR caption, CWnd* parent, const RECT& rc, BOOL hasGripper, UINT id,
                      DWORD style, DWORD tabbedStyle = AFX_CBRS_REGULAR_TABS,
                      DWORD controlBarStyle = AFX_DEFAULT_DOCKING_PANE_STYLE);
  BOOL Create(LPCTSTR caption, CWnd* parent, CSize size, BOOL hasGripper, UINT id,
              DWORD style, DWORD tabbedStyle = AFX_CBRS_REGULAR_TABS,
              DWORD controlBarStyle = AFX_DEFAULT_DOCKING_PANE_STYLE) {
    return Create(caption, parent, CRect(0, 0, size.cx, size.cy), hasGripper, id, style, tabbedStyle, controlBarStyle);
  }
  CDockablePane* DockToWindow(CDockablePane* target, DWORD) { return target; }
  // Height of the caption bar above the client area (0 before the pane is laid out).
  int GetCaptionHeight() const;
  void SetIcon(HICON, BOOL) {}

  // Auto-hide. The pin button of a docked pane's caption (shown when the
  // frame lets panes auto-hide on the side the pane is docked at) moves the
  // pane from its side to a tab on the frame's edge of that side; a click on
  // the tab, or the pointer resting on it, slides the pane out over the
  // frame's other windows until the pointer has left both; the pin of the
  // slid-out pane docks it again where it was.
  virtual BOOL CanAutoHide() const;
  virtual void SetAutoHideMode(BOOL mode, DWORD alignment = 0);
  BOOL IsAutoHideMode() const;
  // Whether the auto-hidden pane is slid out; Slide slides it out or back.
  BOOL IsSlidOut() const;
  void Slide(BOOL out);
  // An auto-hidden pane is shown or hidden with its tab.
  void ShowPane(BOOL show, BOOL delay, BOOL activate) override;
  BOOL IsVisible() const override;
  // Screen rectangles of the pin button on the caption that is shown (the
  // docked or the slid-out pane's) and of the auto-hide tab; empty when hidden.
  CRect GetPinButtonRect() const;
  CRect GetAutoHideTabRect() const;

  // Smart docking (the docking manager's DT_SMART mode): while the pane's
  // caption is dragged, markers at the sides of the frame's docking area show
  // where it may dock, the one under the pointer lit; dropped on one, the pane
  // docks at that side of the frame. The drag's pointer in screen points.
  void DragTo(int x, int y, BOOL drop);
  // The markers shown (side, screen rectangle) while the caption is dragged.
  std::vector<std::pair<DWORD, CRect>> GetDockingMarkers() const;

 private:
  friend class CFrameWnd;
  void UpdateCaption();
  struct AutoHide;
  std::unique_ptr<AutoHide> autoHide_;
};

// ---- visual manager ---------------------------------------------------------

// The look of bars and panes: one manager for the process, chosen by its class.
class CMFCVisualManager : public CCmdTarget {
 public:
  DECLARE_DYNCREATE(CMFCVisualManager)
  virtual COLORREF GetBarFaceColor() const { return RGB(240, 240, 240); }
  virtual COLORREF GetBarTextColor() const { return RGB(0, 0, 0); }
  virtual COLORREF GetHighlightColor() const { return RGB(51, 153, 255); }
  virtual COLORREF GetCaptionColor() const { return RGB(153, 180, 209); }
  virtual COLORREF GetCaptionTextColor() const { return RGB(0, 0, 0); }
  virtual COLORREF GetMenuBarColor() const { return GetBarFaceColor(); }
  static void SetDefaultManager(const CRuntimeClass* cls);
  static CMFCVisualManager* GetInstance();
};
class CMFCVisualManagerOffice2003 : public CMFCVisualManager {
 public:
  DECLARE_DYNCREATE(CMFCVisualManagerOffice2003)
  COLORREF GetBarFaceColor() const override { return RGB(196, 218, 250); }
  COLORREF GetHighlightColor() const override { return RGB(255, 238, 194); }
};
class CMFCVisualManagerVS2005 : public CMFCVisualManagerOffice2003 {
 public:
  DECLARE_DYNCREATE(CMFCVisualManagerVS2005)
  COLORREF GetBarFaceColor() const override { return RGB(236, 233, 216); }
  COLORREF GetHighlightColor() const override { return RGB(193, 210, 238); }
  COLORREF GetCaptionColor() const override { return RGB(204, 199, 186); }
};
class CMFCVisualManagerVS2008 : public CMFCVisualManagerVS2005 {
 public:
  DECLARE_DYNCREATE(CMFCVisualManagerVS2008)
  COLORREF GetBarFaceColor() const override { return RGB(233, 236, 250); }
  COLORREF GetHighlightColor() const override { return RGB(255, 231, 162); }
  COLORREF GetCaptionColor() const override { return RGB(188, 199, 216); }
};

class CDockingManager {
 public:
  // DT_SMART: panes dragged by their captions show docking markers (see
  // CDockablePane); DT_IMMEDIATE: they move as the main window moves docks.
  static void SetDockingMode(UINT mode, int = 0) { Mode() = mode; }
  static UINT GetDockingMode() { return Mode(); }

 private:
  static UINT& Mode() {
    static UINT mode = DT_IMMEDIATE;
    return mode;
  }
};

// ---- frame ------------------------------------------------------------------

class CFrameWnd : public CWnd {
 public:
  DECLARE_DYNCREATE(CFrameWnd)
  CFrameWnd();
  ~CFrameWnd() override;

  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  // Title from the resource's string (its first line), menu from the resource.
  virtual BOOL LoadFrame(UINT idResource, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                         CWnd* parent = nullptr, CCreateContext* context = nullptr);
  BOOL Create(LPCTSTR className, LPCTSTR title, DWORD style = WS_OVERLAPPEDWINDOW,
              const RECT& rc = CRect(0, 0, 800, 600), CWnd* parent = nullptr, UINT menuId = 0,
              DWORD exStyle = 0, CCreateContext* context = nullptr);
  virtual BOOL OnCreateClient(CREATESTRUCT* cs, CCreateContext* context);
  CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
  virtual void ActivateFrame(int cmdShow = -1);
  void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
  virtual void RecalcLayout(BOOL notify = TRUE);
  virtual void OnUpdateFrameTitle(BOOL addToTitle);
  void SetTitle(LPCTSTR title) { m_strTitle = title ? title : ""; }
  CString GetTitle() const { return m_strTitle; }

  CView* GetActiveView() const { return m_pViewActive; }
  void SetActiveView(CView* view, BOOL notify = TRUE);
  virtual CDocument* GetActiveDocument();
  CFrameWnd* GetParentFrame() const { return nullptr; }

  // Bars and panes.
  void EnableDocking(DWORD sides) { dockSides_ = sides; }
  // The sides (CBRS_ALIGN_ bits) on which docked panes may auto-hide.
  BOOL EnableAutoHidePanes(DWORD sides) { autoHideSides_ = sides; return TRUE; }
  DWORD GetAutoHideSides() const { return autoHideSides_; }
  void DockPane(CBasePane* pane, UINT dockId = 0, const RECT* rc = nullptr);
  void DockControlBar(CBasePane* bar) { DockPane(bar); }
  void ShowPane(CBasePane* pane, BOOL show, BOOL delay, BOOL activate);
  void ShowControlBar(CBasePane* bar, BOOL show, BOOL delay) { ShowPane(bar, show, delay, FALSE); }
  void AddPane(CBasePane* pane);
  const std::vector<CBasePane*>& Panes() const { return panes_; }

  // Command routing: the active view (and its document), the frame, the application.
  BOOL OnCmdMsg(UINT id, UINT code, void* extra) override;
  // Runs the update handlers of the toolbars and status bars (the idle update).
  void OnIdleUpdateCmdUI();
  BOOL m_bAutoMenuEnable = TRUE;

  // The Qt main window in the client area (made on first use).
  QMainWindow* MainWindow();
  // The image of a command in the frame's menus (as its toolbar button
  // shows it); null when no toolbar gave it one.
  void SetCommandImage(UINT command, const QImage& image);
  const QImage* GetCommandImage(UINT command) const;
  // Binds a window of the layer to a place of the main window: it follows the
  // place's position, size and visibility.
  void TrackPlace(QWidget* place, CWnd* wnd);
  // A window bound by TrackPlace follows another place from now on. A place
  // inside `overlay` (a widget of the client area laid over the frame's other
  // windows) is stacked above them with its overlay.
  void MovePlace(CWnd* wnd, QWidget* place, QWidget* overlay = nullptr);
  // A widget of the client area kept above the frame's windows while shown.
  void AddOverlay(QWidget* overlay);
  // The strip along the frame's edge at `side` (one CBRS_ALIGN_ bit) that
  // holds the tabs of auto-hidden panes; made on first use.
  QToolBar* AutoHideBar(DWORD side);
  // Where the docked panes and the view lie, in client coordinates.
  CRect DockRegion();

  UINT m_nIDHelp = 0;
  CString m_strTitle;
  HACCEL m_hAccelTable = nullptr;
  BOOL LoadAccelTable(UINT id) { m_hAccelTable = LoadAccelerators(id); return m_hAccelTable != nullptr; }
  // Keys of the accelerator table become commands before any window sees them.
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  afx_msg int OnCreate(CREATESTRUCT* cs);
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnInitMenuPopup(CMenu* menu, UINT index, BOOL sysMenu);
  afx_msg void OnAppExit();
  LRESULT OnIdleUpdateMessage(WPARAM, LPARAM) { OnIdleUpdateCmdUI(); return 0; }
  void PostNcDestroy() override;
  DECLARE_MESSAGE_MAP()

 private:
  friend class CMFCMenuBar;
  CView* m_pViewActive = nullptr;
  CCreateContext* pendingContext_ = nullptr;
  bool inDestructor_ = false;
  UINT menuId_ = 0;
  DWORD dockSides_ = 0;
  DWORD autoHideSides_ = 0;
  std::vector<CBasePane*> panes_;
  struct Places;
  std::unique_ptr<Places> places_;
};

// The feature pack's popup menus. Whether an opened popup moves the keyboard
// focus to the menu bar: the layer's popups never take the focus from the
// window, so only the setting is kept.
class CMFCPopupMenu {
 public:
  static void SetForceMenuFocus(BOOL force) { ForceMenuFocus() = force; }
  static BOOL GetForceMenuFocus() { return ForceMenuFocus(); }

 private:
  static BOOL& ForceMenuFocus() {
    static BOOL force = TRUE;
    return force;
  }
};

class CFrameWndEx : public CFrameWnd {
 public:
  DECLARE_DYNCREATE(CFrameWndEx)
  virtual BOOL OnShowPopupMenu(class CMFCPopupMenu*) { return TRUE; }
};

// ---- application of the feature pack ---------------------------------------

// Named popup menus that windows show at the cursor.
class CContextMenuManager {
 public:
  BOOL AddMenu(LPCTSTR name, UINT resourceId);
  BOOL AddMenu(UINT nameId, UINT resourceId);
  // Shows the first popup of the menu resource; its command goes to `wnd`
  // (returned instead with ownMessage... as TrackPopupMenu does).
  BOOL ShowPopupMenu(UINT resourceId, int x, int y, CWnd* wnd, BOOL ownMessage = FALSE);
  UINT TrackPopupMenu(HMENU menu, int x, int y, CWnd* wnd);
  UINT GetMenuByName(LPCTSTR name) const;
 private:
  std::map<CString, UINT> menus_;
};

struct CCommandLineInfo {
  enum { FileNew, FileOpen, FileNothing } m_nShellCommand = FileNew;
  CString m_strFileName;
  virtual ~CCommandLineInfo() = default;
  virtual void ParseParam(LPCTSTR param, BOOL flag, BOOL last);
};

// OLE and the hosting of controls need no start-up here: they succeed.
inline BOOL AfxOleInit() { return TRUE; }
inline void AfxOleTerm(BOOL = TRUE) {}
inline void AfxEnableControlContainer() {}
enum : DWORD { AFX_RESTART_MANAGER_SUPPORT_ALL_ASPECTS = 0x3F };

class CWinAppEx : public CWinApp {
 public:
  explicit CWinAppEx(LPCTSTR name = nullptr);
  ~CWinAppEx() override;

  BOOL InitContextMenuManager() { return TRUE; }
  BOOL InitKeyboardManager() { return TRUE; }
  BOOL InitTooltipManager() { return TRUE; }
  CContextMenuManager* GetContextMenuManager() { return &contextMenus_; }
  virtual void PreLoadState() {}
  BOOL CleanState(LPCTSTR = nullptr) { return TRUE; }
  void EnableTaskbarInteraction(BOOL = TRUE) {}
  void SetAppID(LPCTSTR id) { m_pszAppID = id ? id : ""; }
  void LoadStdProfileSettings(UINT = 4) {}
  void EnableShellOpen() {}
  void RegisterShellFileTypes(BOOL = FALSE) {}

  // Document templates and the shell commands that open their documents.
  void AddDocTemplate(CDocTemplate* tmpl);
  CDocTemplate* GetFirstDocTemplate() const { return templates_.empty() ? nullptr : templates_.front().get(); }
  void ParseCommandLine(CCommandLineInfo& info);
  BOOL ProcessShellCommand(CCommandLineInfo& info);
  afx_msg void OnFileNew();

  BOOL OnCmdMsg(UINT id, UINT code, void* extra) override;
  int ExitInstance() override;
  CString m_pszAppID;
  // What the system's restart manager and the icons of the bars may use;
  // nothing reads them here.
  DWORD m_dwRestartManagerSupportFlags = 0;
  BOOL m_bHiColorIcons = FALSE;

 private:
  CContextMenuManager contextMenus_;
  std::vector<std::unique_ptr<CDocTemplate>> templates_;
};

}  // namespace mfc
