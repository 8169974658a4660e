/*
 * Converts a loaded menu and its popups to owner-drawn items, then measures and paints those
 * items. MakeOwnerDrawn moves an item's text into a MenuItemData record and stores the record's
 * address as the item data; MeasureItem and DrawItem read the record back through that address.
 * The object on which MakeOwnerDrawn is called owns the records and popup wrappers it creates,
 * nested ones included, and deletes them in its destructor, so it must outlive the drawing.
 */
#include <mfckit/BaseMenu.h>

#include <algorithm>

CBaseMenu::CBaseMenu()
    : m_clrDivider(RGB(197, 197, 197)), m_clrSelFill(RGB(194, 226, 255)), m_clrSelBorder(RGB(51, 153, 255)) {}

CBaseMenu::~CBaseMenu() { FreeItems(); }

void CBaseMenu::FreeItems() {
  for (CBaseMenu* m : m_subMenus) delete m;
  for (MenuItemData* d : m_items) delete d;
  m_subMenus.clear();
  m_items.clear();
}

// Compares addresses without dereferencing the argument, so item data from elsewhere, or zero,
// just gives nullptr.
MenuItemData* CBaseMenu::OwnRecord(ULONG_PTR data) const {
  auto it = std::find(m_items.begin(), m_items.end(), reinterpret_cast<MenuItemData*>(data));
  return it == m_items.end() ? nullptr : *it;
}

// The list is flat: nested popups are found here too, because the recursion in MakeOwnerDrawn
// keeps running on one owning object.
CBaseMenu* CBaseMenu::OwnSubMenu(HMENU h) const {
  for (CBaseMenu* m : m_subMenus)
    if (m->m_hMenu == h) return m;
  return nullptr;
}

void CBaseMenu::MakeOwnerDrawn(CBaseMenu* menu, UINT cmdBase, BOOL topLevel) {
  if (!menu || !menu->m_hMenu) return;
  UINT count = menu->GetMenuItemCount();
  for (UINT p = 0; p < count; ++p) {
    CMenu* sub = menu->GetSubMenu(static_cast<int>(p));
    // An item converted before keeps its record (its text is no longer in the menu).
    if ((menu->GetMenuState(p, MF_BYPOSITION) & MF_OWNERDRAW) && OwnRecord(menu->GetItemData(p))) {
      // A repeated call still descends into a popup wrapped before, so items added there since
      // then are converted as well.
      if (sub) {
        CBaseMenu* known = OwnSubMenu(sub->m_hMenu);
        if (known) MakeOwnerDrawn(known, cmdBase, FALSE);
      }
      continue;
    }
    auto* rec = new MenuItemData;
    m_items.push_back(rec);
    // Must come before ModifyMenu, which puts the record's address in place of the text.
    menu->GetMenuString(p, rec->text, MF_BYPOSITION);
    if (sub) {
      HMENU hSub = sub->m_hMenu;
      // 0 keeps the check column away from a menu bar entry, while 1 gives it to a nested popup
      // entry.
      rec->nID = topLevel ? 0 : 1;
      menu->ModifyMenu(p, MF_BYPOSITION | MF_OWNERDRAW, cmdBase, reinterpret_cast<ULONG_PTR>(rec));
      auto* child = new CBaseMenu;
      m_subMenus.push_back(child);
      child->Attach(hSub);
      MakeOwnerDrawn(child, cmdBase, FALSE);
    } else {
      UINT id = menu->GetMenuItemID(static_cast<int>(p));
      rec->nID = static_cast<int>(id);
      menu->ModifyMenu(p, MF_BYPOSITION | MF_OWNERDRAW, id, reinterpret_cast<ULONG_PTR>(rec));
    }
  }
}

void CBaseMenu::MeasureItem(LPMEASUREITEMSTRUCT mis) {
  auto* data = reinterpret_cast<MenuItemData*>(mis->itemData);
  if (!data) return;
  const KitMetrics& m = g_kitMetrics;
  mis->itemHeight = static_cast<UINT>(data->text.IsEmpty() ? m.MenuItemIndent : m.MenuCheckWidth);
  // With a check width of 25, a command item whose text is 40 wide measures 40 + 50 = 90; with nID
  // 0 it stays 40.
  mis->itemWidth = static_cast<UINT>(GetCaptionTextWidth(data->text) + (data->nID ? 2 * m.MenuCheckWidth : 0));
}

void CBaseMenu::DrawItem(LPDRAWITEMSTRUCT dis) {
  auto* data = reinterpret_cast<MenuItemData*>(dis->itemData);
  if (!data) return;
  const KitMetrics& m = g_kitMetrics;
  CDC* dc = CDC::FromHandle(dis->hDC);
  CRect rc(dis->rcItem);
  CRect t = rc;
  dc->FillSolidRect(&rc, GetSysColor(COLOR_MENU));
  if (data->nID) {
    t.left += m.MenuCheckWidth;
    CPen pen(PS_SOLID, 1, m_clrDivider);
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(t.left, rc.top);
    dc->LineTo(t.left, rc.bottom);
    // An item with an identifier but no text ends as a thin line halfway down, at row 5 / 2 = 2
    // for an indent of 5.
    if (data->text.IsEmpty()) {
      dc->MoveTo(t.left, rc.top + m.MenuItemIndent / 2);
      dc->LineTo(rc.right, rc.top + m.MenuItemIndent / 2);
      dc->SelectObject(old);
      return;
    }
    dc->SelectObject(old);
  }
  t.left += m.MenuItemIndent;
  // Painted after the divider and before the text, so the highlight covers the first but not the
  // second.
  if (dis->itemState & ODS_SELECTED) {
    CPen pen(PS_SOLID, 1, m_clrSelBorder);
    CBrush brush(m_clrSelFill);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    dc->Rectangle(&rc);
    // The old objects go back in before the local pen and brush are destroyed, as a GDI object
    // must not be deleted while selected.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
  }
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor((dis->itemState & ODS_DISABLED) ? RGB(128, 128, 128) : RGB(0, 0, 0));
  CFont* oldFont = g_fontCaption.m_hObject ? dc->SelectObject(&g_fontCaption) : nullptr;
  if (dis->itemState & ODS_CHECKED) {
    CRect check(rc.left, rc.top, m.MenuCheckWidth, rc.bottom);
    dc->DrawText("√", &check, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  dc->DrawText(data->text, &t, DT_VCENTER | DT_SINGLELINE);
  if (oldFont) dc->SelectObject(oldFont);
}
