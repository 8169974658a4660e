/*
 * Registers the program's dialogs, menus, icon, caption string and logo with the UI kit. The
 * dialogs are kept as resource-script text, the menus are converted from the program's own menu
 * tree, and the two pictures are painted at run time. RegisterSensorpanelResources does it all in
 * one call, and the icon has to be finished before the logo because the logo contains it.
 */
#include <mfckit/resources.h>

#include <QImage>
#include <QPainter>

#include "menu_table.h"
#include "page_contract.h"
#include "SetProcessDlg.h"
#include "pages.h"
#include "resource.h"

namespace {

// Each block starts with the dialog's id, and positions are in dialog units. Control ids hold only
// within their dialog: 1002 is Cancel in 102 but Probe in 129. In 102, Cancel and Refresh share
// one rectangle and Refresh starts hidden, so only one should be visible at a time. The buttons of
// 247 are IDOK, 3 and IDCANCEL, that is 1, 3 and 2, not the 0, 1 and 2 of the load's prompt hook.
const char kTemplates[] = R"(
100 DIALOGEX 0, 0, 230, 114
STYLE DS_SETFONT | WS_POPUP | WS_SYSMENU
CAPTION "About"
FONT 9, "MS Shell Dlg"
BEGIN
    ICON "128", 1140, 12, 12, 20, 20
    LTEXT "Camera Name : ", 1799, 40, 12, 66, 10
    LTEXT "", 1065, 108, 12, 116, 10
    LTEXT "Camera Ver : ", 1800, 40, 26, 66, 10
    LTEXT "", 1067, 108, 26, 116, 10
    LTEXT "Camera SN : ", 1801, 40, 40, 66, 10
    LTEXT "", 1066, 108, 40, 116, 10
    LTEXT "", 1228, 40, 58, 184, 10
    LTEXT "", 1802, 40, 72, 184, 10
    DEFPUSHBUTTON "OK", IDOK, 166, 92, 50, 14
END
102 DIALOGEX 0, 0, 420, 290
STYLE DS_SETFONT | WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX
CAPTION "Sensorpanel"
FONT 9, "MS Shell Dlg"
BEGIN
    CONTROL "", 1000, "SysTabControl32", WS_TABSTOP, 6, 6, 408, 252
    CTEXT "Sensorpanel", 1070, 6, 6, 408, 252, SS_CENTERIMAGE | WS_BORDER
    LTEXT "Command", 1042, 6, 266, 300, 12
    PUSHBUTTON "Cancel", 1002, 310, 264, 44, 14
    PUSHBUTTON "Refresh", 1076, 310, 264, 44, 14, NOT WS_VISIBLE
    LTEXT "Temp:", 1071, 358, 266, 22, 12
    LTEXT "", 1041, 380, 266, 36, 12
END
129 DIALOGEX 0, 0, 340, 176
STYLE DS_SETFONT | WS_POPUP | WS_SYSMENU
CAPTION "Camera Scan"
FONT 9, "MS Shell Dlg"
BEGIN
    CONTROL "", 1001, "SysListView32", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 6, 6, 328, 140
    PUSHBUTTON "Probe", 1002, 6, 154, 50, 14
    AUTOCHECKBOX "Sync Probe", 1230, 62, 156, 70, 10
    DEFPUSHBUTTON "OK", IDOK, 228, 154, 50, 14
    PUSHBUTTON "Cancel", IDCANCEL, 284, 154, 50, 14
END
147 DIALOGEX 0, 0, 340, 230
STYLE DS_SETFONT | WS_POPUP | WS_SYSMENU | WS_THICKFRAME
CAPTION "Control Terminal"
FONT 9, "MS Shell Dlg"
BEGIN
    EDITTEXT 1007, 6, 6, 328, 176, ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | ES_READONLY
    CONTROL "", 1984, "ComboBox", CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP, 6, 188, 270, 80
    PUSHBUTTON "Send", 1074, 284, 187, 50, 14
    AUTOCHECKBOX "Send By Enter", 1075, 6, 208, 80, 10
    AUTOCHECKBOX "Auto Add CR", 1076, 92, 208, 80, 10
    PUSHBUTTON "Save", 1138, 284, 207, 50, 14
END
247 DIALOGEX 0, 0, 220, 80
STYLE DS_SETFONT | WS_POPUP | WS_SYSMENU
CAPTION "Caution!"
FONT 9, "MS Shell Dlg"
BEGIN
    LTEXT "", 1313, 12, 10, 196, 30
    DEFPUSHBUTTON "Skip", IDOK, 40, 56, 50, 14
    PUSHBUTTON "Skip All", 3, 96, 56, 50, 14
    PUSHBUTTON "Stop", IDCANCEL, 152, 56, 50, 14
END
196 DIALOGEX 0, 0, 240, 96
STYLE DS_SETFONT | WS_POPUP | WS_SYSMENU
CAPTION "Firmware Information"
FONT 9, "MS Shell Dlg"
BEGIN
    CTEXT "", 1804, 10, 10, 220, 12
    LTEXT "", 1805, 10, 34, 110, 12
    LTEXT "", 1183, 120, 30, 110, 18
    DEFPUSHBUTTON "OK", IDOK, 95, 72, 50, 14
END
201 DIALOGEX 0, 0, 200, 70
STYLE DS_SETFONT | WS_POPUP | WS_SYSMENU
CAPTION "Firmware Upgrading..."
FONT 9, "MS Shell Dlg"
BEGIN
    LTEXT "", 1803, 10, 10, 180, 12
    CTEXT "", 1182, 10, 30, 180, 28
END
9900 DIALOGEX 0, 0, 400, 230
STYLE DS_SETFONT | WS_CHILD
FONT 9, "MS Shell Dlg"
BEGIN
    CTEXT "", 1, 10, 100, 380, 14
END
)";

std::vector<MenuTemplateItem> ToTemplate(const std::vector<sensorpanel::MenuNode>& nodes) {
  std::vector<MenuTemplateItem> items;
  for (const auto& node : nodes) {
    MenuTemplateItem item;
    // This is a pointer into the node, so nodes has to stay alive while it is read.
    item.text = node.text.c_str();
    item.id = node.id;
    // The order of the tests matters: an empty text makes a separator even if the node has
    // children, and only a named node with children becomes a popup.
    item.flags = node.text.empty() ? MF_SEPARATOR : node.items.empty() ? MF_STRING : MF_POPUP;
    // The recursion ends at nodes without children, which give an empty list.
    item.popup = ToTemplate(node.items);
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace

// Call this once the Qt GUI application object exists, because the logo's text needs Qt's font
// system.
void RegisterSensorpanelResources() {
  UseKitResources(kSensorpanelKit);
  LoadDialogTemplates(kTemplates);
  RegisterToolResources();
  sensorpanel::RegisterCameraPages();
  // A new menu needs its id in this list as well as a layout that MenuLayout returns for it.
  for (unsigned id : {135u, 149u, 152u, 153u, 154u, 155u, 156u, 157u, 158u, 159u})
    RegisterMenu(id, ToTemplate(sensorpanel::MenuLayout(id)));
  // The program icon: a camera on the kit's caption grey.
  QImage icon(32, 32, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so the background must be filled before painting.
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(100, 100, 100));
  p.drawRoundedRect(2, 8, 28, 18, 3, 3);
  // This bump covers y 5 to 9 and the body begins at 8, so they overlap by one pixel and show no
  // gap.
  p.drawRect(10, 5, 10, 4);
  p.setBrush(QColor(255, 255, 255));
  p.drawEllipse(QPointF(16, 17), 6, 6);
  p.setBrush(QColor(51, 153, 255));
  // Same centre as the white circle, drawn after it: radius 3.5 inside 6 leaves a white ring 2.5
  // wide.
  p.drawEllipse(QPointF(16, 17), 3.5, 3.5);
  // Ending the painter releases the image before it is registered and drawn into the logo.
  p.end();
  RegisterIcon(IDR_MAINFRAME, icon);
  RegisterString(IDS_ABOUTBOX, "&About Sensorpanel...");
  // The logo shown while no camera is open and no branding picture is found:
  // the program's icon above its name.
  QImage logo(612, 410, QImage::Format_RGB32);
  logo.fill(QColor(240, 240, 240));
  QPainter l(&logo);
  // The icon is doubled to 64 pixels and centred: (612 - 64) / 2 = 274. It ends at y 204, 16
  // pixels above the text box.
  l.drawImage(QRect(274, 140, 64, 64), icon);
  l.setPen(QColor(100, 100, 100));
  QFont font = l.font();
  // A size in pixels keeps the name in proportion to the fixed picture whatever the screen's
  // resolution.
  font.setPixelSize(28);
  l.setFont(font);
  l.drawText(QRect(0, 220, 612, 48), Qt::AlignCenter, "Sensorpanel");
  l.end();
  RegisterBitmap(IDB_LOGO, logo);
}
