/*
 * Implements a MAC address field out of six two-digit line edits with dashes laid over their
 * borders. A filled part passes the focus to the next, and the outer widget joins the parts into
 * one text. Entering with the mouse records that text and leaving sets a flag; together they
 * decide whether the end of editing in a part is reported.
 */
#include "QtAddrEdit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace {

// No anchors are needed, as the validator matches the pattern against the whole input.
const QRegularExpression kMacPart(QStringLiteral("[0-9A-Fa-f]{2}"));

// The frame runs around the whole edit: outer parts keep their outer border only.
QString partStyle(int index, int count) {
  // Of six parts, 0 keeps its left border, 5 its right one, and 1 to 4 have only top and bottom.
  if (index == 0)
    return QStringLiteral("border-width:1px;border-right-width:0px;border-top-right-radius:0px;border-bottom-right-radius:0px;");
  if (index == count - 1)
    return QStringLiteral("border-width:1px;border-left-width:0px;border-top-left-radius:0px;border-bottom-left-radius:0px;");
  return QStringLiteral("border-width:1px;border-right-width:0px;border-left-width:0px;border-radius:0px;");
}

}  // namespace

MacPartLineEdit::MacPartLineEdit(QWidget* parent) : QLineEdit(parent) {
  setMaxLength(3);
  setFrame(false);
  setAlignment(Qt::AlignCenter);
  setValidator(new QRegularExpressionValidator(kMacPart, this));
  connect(this, &QLineEdit::textEdited, this, &MacPartLineEdit::text_edited);
}

void MacPartLineEdit::focusNext() {
  // The last part has no successor, so the focus stays there.
  if (!nextPart_) return;
  nextPart_->setFocus(Qt::OtherFocusReason);
  nextPart_->selectAll();
}

// Runs on typing only, so setText() moves no focus. "A" stays in the part, "A4" moves on.
void MacPartLineEdit::text_edited(const QString& text) {
  if (QRegularExpression(QStringLiteral("^[0-9A-Fa-f]{2}$")).match(text).hasMatch()) focusNext();
}

void MacPartLineEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // After the line edit's own handling, which would otherwise drop the selection.
  QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

// A period jumps ahead even from an incomplete part; the validator then keeps the character itself
// out.
void MacPartLineEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Period) focusNext();
  QLineEdit::keyPressEvent(event);
}

QtMacAddrEdit::QtMacAddrEdit(QWidget* parent) : QWidget(parent) {
  for (int i = 0; i < 6; ++i) {
    parts_[i] = new MacPartLineEdit(this);
    parts_[i]->setStyleSheet(partStyle(i, 6));
  }
  for (QLabel*& s : separators_) {
    s = new QLabel(QStringLiteral("-"), this);
    s->setAlignment(Qt::AlignCenter);
    s->setStyleSheet(QStringLiteral(
        "border-width:1px;border-style: solid;border-color:#C0C0C0;border-right-width:0px;border-left-width:0px;"));
  }
  for (int i = 0; i < 5; ++i) {
    setTabOrder(parts_[i], parts_[i + 1]);
    parts_[i]->setNextPart(parts_[i + 1]);
  }
  for (MacPartLineEdit* p : parts_) {
    connect(p, &QLineEdit::editingFinished, this, &QtMacAddrEdit::editingFinishedslot);
    connect(p, &QLineEdit::returnPressed, this, &QtMacAddrEdit::returnPressedslot);
  }
}

// All or nothing: "00-1A-2B-3C-4D-5E" fills the parts, while any other form, such as one with
// colons, empties all six.
void QtMacAddrEdit::setText(const QString& text) {
  static const QRegularExpression whole(QStringLiteral(
      "^([0-9A-Fa-f]{2}-[0-9A-Fa-f]{2}-[0-9A-Fa-f]{2}-[0-9A-Fa-f]{2}-[0-9A-Fa-f]{2}-[0-9A-Fa-f]{2})$"));
  const bool ok = whole.match(text).hasMatch();
  const QStringList pieces = text.split('-');
  for (int i = 0; i < 6; ++i) parts_[i]->setText(ok ? pieces[i] : QString());
}

// Empty parts still leave their dashes, so an empty field yields "-----" and not an empty string.
QString QtMacAddrEdit::text() const {
  return QStringLiteral("%1-%2-%3-%4-%5-%6")
      .arg(parts_[0]->text(), parts_[1]->text(), parts_[2]->text(), parts_[3]->text(), parts_[4]->text(),
           parts_[5]->text());
}

// Moving between parts also ends an edit in one of them. Waiting until the mouse has left avoids
// reporting a half-entered address.
void QtMacAddrEdit::editingFinishedslot() {
  if (mouseLeft_ && text() != enteredText_) emit signal_editingFinished();
}

// Return reports at once, whether or not the address changed.
void QtMacAddrEdit::returnPressedslot() { emit signal_editingFinished(); }

void QtMacAddrEdit::enterEvent(QEvent* event) {
  mouseLeft_ = false;
  enteredText_ = text();
  QWidget::enterEvent(event);
}

void QtMacAddrEdit::leaveEvent(QEvent* event) {
  mouseLeft_ = true;
  QWidget::leaveEvent(event);
}

void QtMacAddrEdit::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int n = 6, W = width(), H = height(), w = W / n;
  if (w <= 9) return;
  // The last part takes the division's remainder: at width 200, w is 33, five parts are 33 wide
  // and the last is 200 - 165 = 35.
  for (int k = 0; k < n; ++k) parts_[k]->setGeometry(k * w, 0, (k == n - 1 ? W : (k + 1) * w) - k * w, H);
  for (int j = 1; j < n; ++j) {
    // Each dash is 6 wide and centred on a boundary, from 30 to 36 for the first at w = 33. It
    // overlaps both parts and must be raised to stay visible.
    separators_[j - 1]->setGeometry(j * w - 3, 0, 6, H);
    separators_[j - 1]->raise();
  }
}
