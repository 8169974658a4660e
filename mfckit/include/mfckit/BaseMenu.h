// Owner-drawn popup menu in the flat look of the skinned dialogs.
#pragma once

#include <mfckit/metrics.h>

#include <vector>

struct MenuItemData {
  int nID = 0;
  CString text;
};

class CBaseMenu : public CMenu {
 public:
  CBaseMenu();
  ~CBaseMenu() override;

  std::vector<CBaseMenu*> m_subMenus;
  std::vector<MenuItemData*> m_items;
  COLORREF m_clrDivider;
  COLORREF m_clrSelFill;
  COLORREF m_clrSelBorder;

  void DrawItem(LPDRAWITEMSTRUCT dis) override;
  void MeasureItem(LPMEASUREITEMSTRUCT mis) override;

  // CBaseDialogEx calls this on its bar menu before each popup, passing that same menu, its
  // command base and TRUE, so it has to cope with a menu that was converted before.
  void MakeOwnerDrawn(CBaseMenu* menu, UINT cmdBase, BOOL topLevel);
  void FreeItems();

 private:
  MenuItemData* OwnRecord(ULONG_PTR data) const;
  CBaseMenu* OwnSubMenu(HMENU h) const;
};
