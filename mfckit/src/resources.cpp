// The kit's pictures, drawn here: caption-button glyphs on the caption colour and
// the three message pictures.
#include <mfckit/resources.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {
// The identifiers are readable from the start, but the pictures and the dialog template exist only
// after UseKitResources has registered them.
KitResources g_res = 
#ifdef MFCKIT_WORKBENCH
    kWorkbenchKit;
#else
    kSensorpanelKit;
#endif

enum class Glyph { Close, Maximize, Minimize, Restore };

// Draws a white glyph on the given background. The 20 by 20 size must match the source size in
// DrawButton, which would otherwise cut the picture or read past it.
QImage ButtonPicture(Glyph g, COLORREF bg) {
  QImage img(20, 20, QImage::Format_RGB32);
  img.fill(QColor(GetRValue(bg), GetGValue(bg), GetBValue(bg)));
  QPainter p(&img);
  QPen pen(Qt::white, 1.5);
  p.setPen(pen);
  switch (g) {
    case Glyph::Close:
      p.setRenderHint(QPainter::Antialiasing);
      p.drawLine(QPointF(5.5, 5.5), QPointF(14.5, 14.5));
      p.drawLine(QPointF(14.5, 5.5), QPointF(5.5, 14.5));
      break;
    case Glyph::Maximize:
      p.setPen(QPen(Qt::white, 1));
      p.drawRect(5, 5, 9, 9);
      // A second line right under the top edge makes that edge two pixels thick, like a small
      // title bar.
      p.drawLine(5, 6, 14, 6);
      break;
    case Glyph::Restore:
      p.setPen(QPen(Qt::white, 1));
      p.drawRect(7, 4, 8, 8);
      // The rear square is drawn first; this fill wipes the part that the front square covers, so
      // its lines don't show through.
      p.fillRect(5, 8, 8, 8, QColor(GetRValue(bg), GetGValue(bg), GetBValue(bg)));
      p.drawRect(5, 8, 8, 8);
      break;
    case Glyph::Minimize:
      p.fillRect(5, 13, 10, 2, Qt::white);
      break;
  }
  return img;
}

// Kind 0 is the information picture, 1 the warning and any other value the error picture. The
// order matches the registration in UseKitResources and the icon kinds of the message box.
QImage MessagePicture(int kind) {
  QImage img(32, 32, QImage::Format_RGB32);
  img.fill(QColor(240, 240, 240));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // The triangle shares nothing with the two round pictures, so it is finished and returned here.
  if (kind == 1) {
    QPainterPath tri;
    tri.moveTo(16, 2);
    tri.lineTo(30.5, 29);
    tri.lineTo(1.5, 29);
    tri.closeSubpath();
    p.setPen(QPen(QColor(230, 130, 0), 2));
    p.setBrush(QColor(255, 215, 0));
    p.drawPath(tri);
    p.fillRect(QRectF(14.5, 10, 3, 11), Qt::black);
    p.fillRect(QRectF(14.5, 23, 3, 3), Qt::black);
    return img;
  }
  p.setPen(Qt::NoPen);
  p.setBrush(kind == 0 ? QColor(30, 110, 210) : QColor(210, 30, 30));
  p.drawEllipse(QRectF(1, 1, 30, 30));
  if (kind == 0) {
    p.fillRect(QRectF(14.5, 13, 3, 12), Qt::white);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(14, 6.5, 4, 4));
  } else {
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 10), QPointF(22, 22));
    p.drawLine(QPointF(22, 10), QPointF(10, 22));
  }
  return img;
}
}  // namespace

// Returns a reference to the current set, so its contents change with the next UseKitResources.
const KitResources& KitRes() { return g_res; }

void UseKitResources(const KitResources& res) {
  EnsureApplication();
  g_res = res;
  const struct { UINT id; Glyph g; bool hot; } buttons[] = {
      {res.closeBtn, Glyph::Close, false}, {res.closeBtnHot, Glyph::Close, true},
      {res.maxBtn, Glyph::Maximize, false}, {res.maxBtnHot, Glyph::Maximize, true},
      {res.minBtn, Glyph::Minimize, false}, {res.minBtnHot, Glyph::Minimize, true},
      {res.restoreBtn, Glyph::Restore, false}, {res.restoreBtnHot, Glyph::Restore, true}};
  // A hot button has the same glyph as the normal one and differs in its background colour.
  for (auto& b : buttons) RegisterBitmap(b.id, ButtonPicture(b.g, b.hot ? res.captionHot : res.caption));
  RegisterBitmap(res.iconInfo, MessagePicture(0));
  RegisterBitmap(res.iconWarning, MessagePicture(1));
  RegisterBitmap(res.iconError, MessagePicture(2));

  // The message box template: its controls are placed at run time.
  DialogTemplate t;
  t.style = WS_POPUP | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS;
  t.cx = 200;
  t.cy = 80;
  t.face = "MS Shell Dlg";
  t.pointSize = 8;
  // The texts are empty because OnInitDialog fills them in. The identifiers must be the ones that
  // DoDataExchange binds, and SS_BITMAP lets the picture control accept the bitmap sent with
  // STM_SETIMAGE.
  t.controls = {
      {ControlKind::Static, "", res.msgText, 40, 10, 150, 30, WS_VISIBLE},
      {ControlKind::Static, "", res.msgPicture, 10, 10, 21, 20, WS_VISIBLE | SS_BITMAP},
      {ControlKind::Button, "", IDOK, 90, 60, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
      {ControlKind::Button, "", IDCANCEL, 145, 60, 50, 14, WS_VISIBLE | WS_TABSTOP}};
  RegisterDialog(res.msgBoxTemplate, std::move(t));
}
