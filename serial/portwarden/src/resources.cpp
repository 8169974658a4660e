/*
 * Registers the dialog template and a program icon painted in memory, under the ids that the
 * dialog's constructor and OnInitDialog use. It has to run before the dialog is created.
 */
#include <mfckit/resources.h>
#include <mfc/resource.h>

#include <QImage>
#include <QPainter>

#include "resource.h"

void RegisterPortwardenResources() {
  UseKitResources(kPortwardenKit);
  DialogTemplate t;
  t.style = WS_POPUP | WS_SYSMENU | DS_SETFONT;
  // The list is wide enough that a board's name and its version read whole
  // in the two columns, each half of it.
  t.cx = 410;
  // Leaves a margin of 7 units: the list ends at 7 + 152 = 159, the group box at 3 + 156 = 159.
  t.cy = 166;
  const DWORD visible = WS_VISIBLE;
  // The list is single-selection because the dialog acts on one row. The combo box's height of 120
  // includes its dropped-down list, and the status field is multiline because its texts contain
  // line breaks.
  t.controls = {
      {ControlKind::ListView, "", IDC_BOARD_LIST, 7, 7, 280, 152,
       visible | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS},
      {ControlKind::Button, "Information", IDC_INFORMATION, 294, 3, 109, 156, visible | BS_GROUPBOX},
      {ControlKind::Static, "Current COM", IDC_CURRENT_LABEL, 302, 16, 92, 8, visible},
      {ControlKind::Edit, "", IDC_CURRENT_COM, 302, 26, 93, 12, visible | WS_BORDER | ES_READONLY},
      {ControlKind::Static, "Virtual Serial Port", IDC_PORT_LABEL, 302, 44, 92, 8, visible},
      {ControlKind::ComboBox, "", IDC_PORT_LIST, 302, 54, 93, 120, visible | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST},
      {ControlKind::Button, "Apply", IDC_APPLY, 302, 74, 44, 14, visible | WS_TABSTOP},
      {ControlKind::Button, "Release", IDC_RELEASE, 351, 74, 44, 14, visible | WS_TABSTOP},
      {ControlKind::Static, "Status", IDC_STATUS_LABEL, 302, 96, 92, 8, visible},
      {ControlKind::Edit, "", IDC_STATUS, 302, 106, 93, 46,
       visible | WS_BORDER | ES_READONLY | ES_MULTILINE},
  };
  RegisterDialog(IDD_PORTWARDEN_DIALOG, t);

  // The program icon: a serial connector on the kit's caption grey.
  QImage icon(32, 32, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so it must be cleared before painting.
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(100, 100, 100));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(1, 6, 30, 20, 4, 4);
  p.setBrush(QColor(255, 255, 255));
  // Five pins centred on x = 16, from 6.5 to 25.5; the four below sit in the gaps between them.
  for (int i = 0; i < 5; ++i) p.drawEllipse(QPointF(6.5 + i * 4.75, 13), 1.6, 1.6);
  for (int i = 0; i < 4; ++i) p.drawEllipse(QPointF(8.9 + i * 4.75, 19), 1.6, 1.6);
  // Ends painting before the image is handed on.
  p.end();
  RegisterIcon(IDR_MAINFRAME, icon);
}
