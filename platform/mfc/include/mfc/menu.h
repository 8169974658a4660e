// Menus: menu handles with items, menu templates from the program's resources,
// popup tracking with owner-drawn items (measure and draw messages to the owner,
// routed to the CMenu attached to the item's menu).
#pragma once

#include <mfc/wnd.h>

#include <functional>
#include <vector>

namespace mfc {

enum : UINT {
  MF_STRING = 0x0, MF_ENABLED = 0x0, MF_UNCHECKED = 0x0, MF_BYCOMMAND = 0x0,
  MF_GRAYED = 0x1, MF_DISABLED = 0x2, MF_CHECKED = 0x8, MF_POPUP = 0x10,
  MF_OWNERDRAW = 0x100, MF_BYPOSITION = 0x400, MF_SEPARATOR = 0x800,
};
enum : UINT {
  TPM_LEFTALIGN = 0x0, TPM_TOPALIGN = 0x0, TPM_RIGHTBUTTON = 0x2, TPM_NONOTIFY = 0x80,
  TPM_RETURNCMD = 0x100,
};
inline constexpr UINT ODT_MENU = 1, ODT_BUTTON = 4;
enum : UINT { ODA_DRAWENTIRE = 1, ODA_SELECT = 2 };
inline constexpr UINT ODS_SELECTED = 0x1, ODS_GRAYED = 0x2, ODS_DISABLED = 0x4, ODS_CHECKED = 0x8, ODS_FOCUS = 0x10;

struct DRAWITEMSTRUCT {
  UINT CtlType = 0, CtlID = 0, itemID = 0, itemAction = 0, itemState = 0;
  void* hwndItem = nullptr;  // the menu handle for menu items
  void* hDC = nullptr;       // a CDC*
  RECT rcItem;
  ULONG_PTR itemData = 0;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

struct MEASUREITEMSTRUCT {
  UINT CtlType = 0, CtlID = 0, itemID = 0, itemWidth = 0, itemHeight = 0;
  ULONG_PTR itemData = 0;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;

// A menu in the program's resources: nested rows of text, command and flags.
struct MenuTemplateItem {
  CString text;           // empty with MF_SEPARATOR
  UINT id = 0;
  UINT flags = MF_STRING;
  std::vector<MenuTemplateItem> popup{};  // a non-empty list makes a sub-menu
};

class CMenu : public CCmdTarget {
 public:
  CMenu() = default;
  ~CMenu() override;
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  HMENU m_hMenu = nullptr;
  operator HMENU() const { return m_hMenu; }
  HMENU GetSafeHmenu() const { return m_hMenu; }  // the caller checks its pointer for null
  static CMenu* FromHandle(HMENU h);

  BOOL CreateMenu();
  BOOL CreatePopupMenu();
  BOOL LoadMenu(UINT id);
  BOOL Attach(HMENU h);
  HMENU Detach();
  BOOL DestroyMenu();

  UINT GetMenuItemCount() const;
  UINT GetMenuItemID(int pos) const;  // -1 for a sub-menu, 0 for a separator
  UINT GetMenuState(UINT item, UINT flags) const;
  int GetMenuString(UINT item, CString& text, UINT flags) const;
  CMenu* GetSubMenu(int pos) const;
  ULONG_PTR GetItemData(UINT pos) const;
  BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCTSTR text = nullptr);
  BOOL InsertMenu(UINT item, UINT flags, UINT_PTR id = 0, LPCTSTR text = nullptr);
  // With MF_OWNERDRAW the last argument is the item data instead of a text.
  BOOL ModifyMenu(UINT item, UINT flags, UINT_PTR id, LPCTSTR text);
  BOOL ModifyMenu(UINT item, UINT flags, UINT_PTR id, ULONG_PTR data);
  BOOL RemoveMenu(UINT item, UINT flags);
  BOOL DeleteMenu(UINT item, UINT flags);
  UINT EnableMenuItem(UINT item, UINT enable);
  UINT CheckMenuItem(UINT item, UINT check);

  // Shows the popup at screen point (x, y) and runs it until it closes. The
  // chosen command is posted to the owner as WM_COMMAND, or returned with
  // TPM_RETURNCMD.
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rc = nullptr);

  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
};

void RegisterMenu(UINT id, std::vector<MenuTemplateItem> items);

// Runs the target's command-update handlers for the popup's items (and, with
// `submenus`, for those of its sub-menus), as a popup's owner does before it
// is shown.
void UpdateMenuItems(CMenu* popup, CCmdTarget* target, BOOL disableIfNoHandler, BOOL submenus = FALSE);

// Tests see tracked popups here instead of a popup window: the hook gets the
// menu, the screen point and the owner and returns the chosen command (0 for none).
using MenuTrackHook = std::function<UINT(CMenu* menu, CPoint at, CWnd* owner)>;
void SetMenuTrackHook(MenuTrackHook hook);

// Sizes an item through the owner's WM_MEASUREITEM (owner-drawn items) or the
// item's text (others); what the popup window lays out with.
CSize MeasureMenuItem(CMenu* menu, UINT pos, CWnd* owner);
// Draws one item into dc through the owner's WM_DRAWITEM.
void DrawMenuItem(CMenu* menu, UINT pos, CWnd* owner, CDC* dc, const CRect& rc, UINT state);

}  // namespace mfc
