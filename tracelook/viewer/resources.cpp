// The log viewer's resources: string table, menus, accelerators and the
// dialog templates.
#include <mfc/docview.h>
#include <mfc/mfc.h>

#include <QImage>
#include <QPainter>

#include "resource.h"

namespace tracelook {

using namespace mfc;

namespace {

// The scripts are kept as text and handed to LoadDialogTemplates at the end of the registration.
// Positions and sizes are in dialog units, which scale with the dialog's font, not in pixels. A
// control number has to be unique only within its own dialog: 1014 is a list box in dialog 310 and
// the search field in dialog 311.
constexpr char kDialogs[] = R"rc(
100 DIALOGEX 0, 0, 190, 70
STYLE DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "About Tracelook"
FONT 8, "MS Shell Dlg"
BEGIN
    ICON 128, IDC_STATIC, 14, 14, 21, 20
    LTEXT "Tracelook, Version 1.0", IDC_STATIC, 42, 12, 140, 8
    LTEXT "Reads, tails, filters and saves the logs of the frame grabbers.", IDC_STATIC, 42, 24, 140, 16
    LTEXT "Saved logs: Tracelook Files (*.qzlog)", IDC_STATIC, 42, 42, 140, 8
    DEFPUSHBUTTON "OK", IDOK, 133, 52, 50, 14, WS_GROUP
END

310 DIALOGEX 0, 0, 430, 190
STYLE DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Viewer GUI Settings"
FONT 8, "MS Shell Dlg"
BEGIN
    GROUPBOX "Exclustion List", IDC_STATIC, 7, 7, 160, 155
    LTEXT "Do not show messages originating from the following executable files", IDC_STATIC, 14, 18, 146, 18
    LISTBOX 1014, 14, 38, 146, 80, LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP
    EDITTEXT 1002, 14, 122, 146, 13, ES_AUTOHSCROLL
    PUSHBUTTON "Add File", 1006, 14, 141, 70, 14
    PUSHBUTTON "Remove File", 1005, 90, 141, 70, 14
    GROUPBOX "Inclustion List", IDC_STATIC, 173, 7, 160, 155
    LTEXT "Only show messages originating from the following executable files", IDC_STATIC, 180, 18, 146, 18
    LISTBOX 1013, 180, 38, 146, 80, LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP
    EDITTEXT 1003, 180, 122, 146, 13, ES_AUTOHSCROLL
    PUSHBUTTON "Add File", 1004, 180, 141, 70, 14
    PUSHBUTTON "Remove File", 1007, 256, 141, 70, 14
    GROUPBOX "Message types to display", IDC_STATIC, 339, 7, 84, 80
    AUTOCHECKBOX "Fatal Errors", 1008, 346, 22, 72, 10
    AUTOCHECKBOX "Errors", 1009, 346, 38, 72, 10
    AUTOCHECKBOX "Warnings", 1011, 346, 54, 72, 10
    AUTOCHECKBOX "Informational", 1010, 346, 70, 72, 10
    PUSHBUTTON "Restore default settings", 1012, 339, 95, 84, 14
    DEFPUSHBUTTON "OK", IDOK, 319, 169, 50, 14
    PUSHBUTTON "Cancel", IDCANCEL, 373, 169, 50, 14
END

311 DIALOGEX 0, 0, 230, 34
STYLE DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Finder"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT "Search:", IDC_STATIC, 7, 11, 28, 8
    EDITTEXT 1014, 38, 9, 100, 13, ES_AUTOHSCROLL
    DEFPUSHBUTTON "Next", 1015, 144, 8, 38, 14
    PUSHBUTTON "Previous", 1016, 186, 8, 38, 14
END
)rc";

// The program icon (128): a page of coloured log lines.
QImage ProgramIcon() {
  QImage icon(32, 32, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so the area around the page must be cleared before drawing.
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setPen(QColor(60, 60, 60));
  p.setBrush(Qt::white);
  p.drawRect(5, 2, 22, 28);
  // The three middle colours repeat those RowColours gives to warning, error and critical rows.
  // Nothing links the two places, so a change of colour has to be made in both.
  const QColor lines[] = {QColor(0, 0, 0), QColor(166, 125, 61), QColor(255, 127, 0), QColor(255, 0, 0),
                          QColor(0, 0, 0)};
  // The bars start 5 pixels apart, at y = 6, 11, 16, 21 and 26, and alternate between 16 and 11
  // pixels in width, so they look like lines of text.
  for (int i = 0; i < 5; ++i) p.fillRect(8, 6 + 5 * i, 16 - (i % 2) * 5, 2, lines[i]);
  return icon;
}

}  // namespace

// Must run before a view is constructed, because the view's constructor loads its accelerators by
// IDR_MAINFRAME. That one number serves the icon, the document string, the main menu and the
// accelerators, each registered as a separate kind of resource.
void RegisterTracelookResources() {
  RegisterIcon(IDR_MAINFRAME, ProgramIcon());
  // MFC splits this string at the newlines and reads the parts by position, among them the window
  // title, the file filter and the extension. A part left blank must keep its newline, or the
  // later ones move up a place.
  RegisterString(IDR_MAINFRAME,
                 "Tracelook\n\nTracelook\nTracelook Files (*.qzlog)\n.qzlog\nTracelook.Document\nTracelook.Document");
  RegisterString(AFX_IDS_APP_TITLE, "Tracelook");
  RegisterString(AFX_IDS_IDLEMESSAGE, "Ready");
  RegisterString(IDP_OLE_INIT_FAILED,
                 "OLE initialization failed.  Make sure that the OLE libraries are the correct version.");
  RegisterString(IDS_EDIT_MENU, "Edit");

  const MenuTemplateItem separator{"", 0, MF_SEPARATOR, {}};  // NOLINT
  // Text after the tab is only displayed; the key itself works through the accelerator table
  // below, so the two have to be changed together.
  RegisterMenu(IDR_MAINFRAME, {
      {"&File", 0, MF_POPUP, {{"Save All Messages ...", ID_FILE_SAVE_ALL_MESSAGES}, separator,
                              {"Load Configuration ...", ID_FILE_LOAD_CONFIGURATION},
                              {"Save Configuration", ID_FILE_SAVE_CONFIGURATION},
                              {"Save Configuration as ...", ID_FILE_SAVE_CONFIGURATION_AS}, separator,
                              {"E&xit", ID_APP_EXIT}}},
      {"&Edit", 0, MF_POPUP, {{"Copy(&C)\tCtrl+C", ID_EDIT_COPY_ROWS},
                              {"Select All(&A)\tCtrl+A", ID_EDIT_SELECT_ALL},
                              {"Clear All Messages", ID_EDIT_CLEAR_ALL}, separator,
                              {"Find...", ID_EDIT_FIND}}},
      {"Options", 0, MF_POPUP, {{"Always On Top", ID_OPTIONS_ALWAYS_ON_TOP},
                                {"Viewer GUI Settings ...", ID_OPTIONS_VIEWER_GUI_SETTINGS}}},
      {"&Help", 0, MF_POPUP, {{"&About Tracelook...", ID_APP_ABOUT}}},
  });
  // The view opens this menu on a right click. Its items reuse the command numbers of the main
  // menu, so the same handlers serve both.
  RegisterMenu(IDR_POPUP_EDIT, {
      {"Edit", 0, MF_POPUP, {{"Save All Messages ...", ID_FILE_SAVE_ALL_MESSAGES}, separator,
                             {"Copy(&C)\tCtrl+C", ID_EDIT_COPY_ROWS},
                             {"Clear All Messages", ID_EDIT_CLEAR_ALL}, separator}},
  });

  constexpr WORD kInsert = 0x2D, kDelete = 0x2E, kBack = 0x08, kF6 = 0x75;
  // With FVIRTKEY the character is a virtual key code, so letters must be written in upper case:
  // 'C' is the C key, while 'c' is 0x63, the code of 3 on the numeric keypad.
  RegisterAccelerators(IDR_MAINFRAME, {
      {FVIRTKEY | FCONTROL, 'C', ID_EDIT_COPY_ROWS},
      {FVIRTKEY | FCONTROL, kInsert, ID_EDIT_COPY_ROWS},
      {FVIRTKEY | FCONTROL, 'A', ID_EDIT_SELECT_ALL},
      {FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},
      {FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN},
      {FVIRTKEY, kF6, ID_NEXT_PANE},
      {FVIRTKEY | FSHIFT, kF6, ID_PREV_PANE},
      {FVIRTKEY | FCONTROL, 'X', ID_EDIT_CUT},
      {FVIRTKEY | FSHIFT, kDelete, ID_EDIT_CUT},
      {FVIRTKEY | FCONTROL, 'V', ID_EDIT_PASTE},
      {FVIRTKEY | FSHIFT, kInsert, ID_EDIT_PASTE},
      {FVIRTKEY | FCONTROL, 'Z', ID_EDIT_UNDO},
      {FVIRTKEY | FALT, kBack, ID_EDIT_UNDO},
  });

  LoadDialogTemplates(kDialogs);
}

}  // namespace tracelook
