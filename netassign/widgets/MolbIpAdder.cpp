/*
 * Splits one IPv4 address over four line edits that act as one. Keys go to the focused part, which
 * passes the focus along a chain of next pointers when its octet is complete or a dot is typed.
 * The end of editing in a part comes back to the parent, which signals that octet and, if the
 * pointer is outside and the text differs from what it was when the pointer last entered, the
 * whole address as well. The current text lives in the parts alone.
 */
#include "MolbIpAdder.h"

#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {
// Indexed by octet. Only the first and last parts keep an outer side border, so the four read as
// one box.
const char* const kPartStyles[4] = {
    "border-width:1px;border-right-width:0px;border-top-right-radius:0px;border-bottom-right-radius:0px;",
    "border-width:1px;border-right-width:0px;border-left-width:0px;border-radius:0px;",
    "border-width:1px;border-right-width:0px;border-left-width:0px;border-radius:0px;",
    "border-width:1px;border-left-width:0px;border-top-left-radius:0px;border-bottom-left-radius:0px;",
};
const char* const kDotStyle =
    "border-width:1px;border-style: solid;border-color:#C0C0C0;border-right-width:0px;border-left-width:0px;";

bool isOctetText(QString text) {
  static const QIntValidator octet(0, 255);
  int pos = 0;
  return octet.validate(text, pos) == QValidator::Acceptable;
}
}  // namespace

IpPartLineEdit::IpPartLineEdit(QWidget* parent) : QLineEdit(parent) {
  setMaxLength(3);
  setFrame(false);
  setAlignment(Qt::AlignCenter);
  // The validator still lets 256 stand in the field as an intermediate value, which is why
  // isOctetText checks for Acceptable before the focus moves.
  setValidator(new QIntValidator(0, 255, this));
  // textEdited fires for user edits only, so setText on a part never moves the focus.
  connect(this, &QLineEdit::textEdited, this, &IpPartLineEdit::text_edited);
}

IpPartLineEdit::~IpPartLineEdit() = default;

void IpPartLineEdit::focusNextPart(bool advanced) {
  if (!next_) return;
  next_->advancedInto_ = advanced;
  next_->setFocus(Qt::OtherFocusReason);
  next_->selectAll();
}

void IpPartLineEdit::text_edited(const QString& text) {
  // Three digits, or two above 25 (a third digit would pass 255), complete an octet.
  if (isOctetText(text) && (text.size() == 3 || (text.size() == 2 && text.toInt() > 25))) focusNextPart(true);
}

void IpPartLineEdit::focusInEvent(QFocusEvent* event) {
  selectAll();
  QLineEdit::focusInEvent(event);
}

void IpPartLineEdit::keyPressEvent(QKeyEvent* event) {
  // Read and cleared on every key, so it covers only the first one after an advance: in 192.168
  // the dot is swallowed, while in 10..5 the second dot skips octet 1 and the 5 lands in octet 2.
  const bool confirmsAdvance = advancedInto_;
  advancedInto_ = false;
  if (event->key() == Qt::Key_Period) {
    if (confirmsAdvance) return event->accept();
    focusNextPart(false);
  }
  // The validator refuses the dot itself.
  QLineEdit::keyPressEvent(event);
}

MolbIpAdder::MolbIpAdder(QWidget* parent) : QWidget(parent) {
  for (int i = 0; i < 4; ++i) {
    parts_[i] = new IpPartLineEdit(this);
    parts_[i]->setStyleSheet(kPartStyles[i]);
  }
  // Created after the parts, the dots stack above them where the two overlap.
  for (QLabel*& dot : dots_) {
    dot = new QLabel(QStringLiteral(" ."), this);
    dot->setAlignment(Qt::AlignCenter);
    dot->setStyleSheet(kDotStyle);
  }
  for (int i = 0; i < 3; ++i) {
    setTabOrder(parts_[i], parts_[i + 1]);
    parts_[i]->setNextPart(parts_[i + 1]);
  }
  void (MolbIpAdder::*finished[4])() = {&MolbIpAdder::editingFinishedslot0, &MolbIpAdder::editingFinishedslot1,
                                        &MolbIpAdder::editingFinishedslot2, &MolbIpAdder::editingFinishedslot3};
  for (int i = 0; i < 4; ++i) {
    connect(parts_[i], &QLineEdit::editingFinished, this, finished[i]);
    connect(parts_[i], &QLineEdit::returnPressed, this, &MolbIpAdder::returnPressedslot);
  }
}

MolbIpAdder::~MolbIpAdder() = default;

void MolbIpAdder::setText(const QString& text) {
  static const QRegularExpressionValidator address(
      QRegularExpression(R"(((2[0-4]\d|25[0-5]|[01]?\d\d?)\.){3}(2[0-4]\d|25[0-5]|[01]?\d\d?))"));
  QString candidate = text;
  int pos = 0;
  const bool whole = address.validate(candidate, pos) == QValidator::Acceptable;
  const QStringList octets = text.split('.');
  // A whole address always splits into four entries, so the index holds; anything else, such as
  // 192.168.1, blanks all four parts.
  for (int i = 0; i < 4; ++i) parts_[i]->setText(whole ? octets[i] : QString());
}

QString MolbIpAdder::text() const {
  return QStringLiteral("%1.%2.%3.%4")
      .arg(parts_[0]->text(), parts_[1]->text(), parts_[2]->text(), parts_[3]->text());
}

int MolbIpAdder::octet(int index) const {
  if (index < 0 || index > 3) return -1;
  return parts_[index]->text().toInt();  // 0 for an empty or non-numeric field
}

void MolbIpAdder::setOctet(int index, int value) {
  // Only values an octet field accepts are written.
  if (index < 0 || index > 3 || value < 0 || value > 255) return;
  parts_[index]->setText(QString::number(value));
}

// Hides the non-virtual QWidget::setEnabled, so a call through a QWidget pointer still acts on the
// whole widget.
void MolbIpAdder::setEnabled(bool enabled) {
  for (int i = 0; i < 3; ++i) parts_[i]->setEnabled(enabled);
}

void MolbIpAdder::octetFinished(int index) {
  emit signal_editingFinished(index);
  if (pointerOutside_ && text() != remembered_) emit signal_editingFinished();
}

void MolbIpAdder::editingFinishedslot0() { octetFinished(0); }
void MolbIpAdder::editingFinishedslot1() { octetFinished(1); }
void MolbIpAdder::editingFinishedslot2() { octetFinished(2); }
void MolbIpAdder::editingFinishedslot3() { octetFinished(3); }
void MolbIpAdder::returnPressedslot() { emit signal_editingFinished(); }

void MolbIpAdder::enterEvent(QEvent* event) {
  pointerOutside_ = false;
  remembered_ = text();
  QWidget::enterEvent(event);
}

void MolbIpAdder::leaveEvent(QEvent* event) {
  pointerOutside_ = true;
  QWidget::leaveEvent(event);
}

void MolbIpAdder::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Integer division leaves a remainder, which the last part takes: a width of 101 gives 25, 25,
  // 25 and 26. Below 40 pixels the old geometry stays.
  const int w = width(), h = height(), b = w / 4;
  if (b < 10) return;
  for (int i = 0; i < 4; ++i) parts_[i]->setGeometry(i * b, 0, (i == 3 ? w : (i + 1) * b) - i * b, h);
  for (int k = 1; k <= 3; ++k) dots_[k - 1]->setGeometry(k * b - 3, 0, 6, h);
}
