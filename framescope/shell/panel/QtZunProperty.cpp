/*
 * Implements the editors in the rows of a property tree, each one both a Qt widget and a
 * QtZunProperty that keeps its value, limits and access state. The program fills an editor through
 * setValue and the limit setters, often with the widget's signals blocked so the change does not
 * pass for a user edit. A user edit takes the other way: a slot copies the widget's content into
 * value_ and then emits signal_value_changed, so receivers can read the new value. Set entries,
 * precision and limits before the value, because the widgets match, round or clamp it against
 * them. The describe methods turn the same state into label and text pairs.
 */
#include "QtZunProperty.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <cmath>
#include <limits>

#include "ZunFrameGrabber.h"

namespace {

// Bounds given to the double spin boxes when a feature has no limit of its own. As a double the
// upper one is 2^63, since 2^63 - 1 has no exact double.
constexpr double kInt64Max = static_cast<double>(std::numeric_limits<qint64>::max());
constexpr double kInt64Min = static_cast<double>(std::numeric_limits<qint64>::min());

struct Label {
  const char* english;
  const char* chinese;
};
const Label kName{"Name", "特征名"}, kId{"ID", "特征ID"}, kValue{"Value", "特征值"}, kType{"Type", "特征类型"},
    kMaximum{"Maximum", "最大值"}, kMinimum{"Minimum", "最小值"}, kStep{"Step", "步长"},
    kAccess{"AccessMode", "访问模式"};

// LanguageType is read on every call, so a description built after a language switch comes out in
// the new language without touching the editors.
QString label(const Label& l) { return QString::fromUtf8(LanguageType != 0 ? l.english : l.chinese); }

QString int32Text(const QVariant& v) { return QStringLiteral("%1").arg(v.toInt()); }
// Fixed notation with no decimals keeps large values out of exponent form: 5000000000 stays
// 5000000000, where the default format would give 5e+09.
QString longText(const QVariant& v) { return QString::number(v.toDouble(), 'f', 0); }

}  // namespace

// Gives value_ the variant type that the kind's editor works with, so comparisons and conversions
// start from a valid value. Kind 6 is described as Int64 but held as a double, because a double
// spin box edits it. A kind outside 0 to 10 gets no initial value here.
QtZunProperty::QtZunProperty(int kind) : type_(kind) {
  switch (kind) {
    case 0: case 1: case 3: case 4: case 8: case 9: case 10:
      value_ = previousValue_ = QVariant(QString());
      break;
    case 2:
      value_ = previousValue_ = QVariant(false);
      break;
    case 5:
      value_ = previousValue_ = maximum_ = minimum_ = increment_ = QVariant(0);
      break;
    case 6: case 7:
      value_ = previousValue_ = maximum_ = minimum_ = increment_ = QVariant(0.0);
      break;
    default:
      break;
  }
}

// Crosses from the widget's QObject side to its property side, which needs a dynamic_cast. The
// result is null for a null object or one that is not a property editor, so callers have to check
// it.
QtZunProperty* QtZunProperty::of(QObject* object) { return dynamic_cast<QtZunProperty*>(object); }

// Counts the digits after the point that are left once trailingZeros_ has been removed from a
// six-decimal text. If 0.25 is left, the point is at 1 and the size is 4, so the count is 4 - 1 -
// 1 = 2. Text without a point gives 0, and the result never exceeds precision_.
int QtZunProperty::decimalsFor(double x) const {
  QString text = QStringLiteral("%1").arg(x, 0, 'f', 6, QLatin1Char(' '));
  text.remove(trailingZeros_);
  const int point = text.indexOf('.');
  const int count = point < 0 ? 0 : text.size() - point - 1;
  return std::min(count, precision_);
}

// Builds the rows for a board parameter. The value comes from valueText_, not from value_, and
// access follows editable_, unlike describeFeature, which uses value_ and accessCode_. Kind 0
// returns an empty list, and kind 10 has no value row.
ZunDescription QtZunProperty::describeBoardParameter() const {
  ZunDescription out;
  if (type_ == 0) return out;
  out.append({label(kName), name_});
  out.append({label(kId), paramName_});
  if (type_ != 10) out.append({label(kValue), valueText_});
  // Takes the formatter as a parameter so that one body serves int, long and double limits. A
  // limit set as not valid is left out, so the wide fallback range never shows up as a real limit.
  auto limits = [&](auto text) {
    if (hasMaximum_) out.append({label(kMaximum), text(maximum_)});
    if (hasMinimum_) out.append({label(kMinimum), text(minimum_)});
    if (hasIncrement_) out.append({label(kStep), text(increment_)});
  };
  if (type_ == 5) limits(int32Text);
  if (type_ == 6) limits(longText);
  if (type_ == 7) limits([this](const QVariant& v) { return QString::number(v.toDouble(), 'f', decimalsFor(v.toDouble())); });
  out.append({label(kAccess), editable_ ? QStringLiteral("RW") : QStringLiteral("RO")});
  return out;
}

// Builds the rows for a camera feature in the order name, value, type, limits, access. Only the
// numeric kinds 5, 6 and 7 have limits; kind 0 returns an empty list.
ZunDescription QtZunProperty::describeFeature() const {
  ZunDescription out;
  if (type_ == 0) return out;
  out.append({label(kName), name_});
  auto pair = [&](const QString& value, const char* type) {
    out.append({label(kValue), value});
    out.append({label(kType), QString::fromLatin1(type)});
  };
  auto limits = [&](auto text) {
    if (hasMaximum_) out.append({label(kMaximum), text(maximum_)});
    if (hasMinimum_) out.append({label(kMinimum), text(minimum_)});
    if (hasIncrement_) out.append({label(kStep), text(increment_)});
  };
  switch (type_) {
    case 1: pair(value_.toString(), "String"); break;
    case 2: pair(value_.toBool() ? QStringLiteral("True") : QStringLiteral("False"), "Bool"); break;
    case 3: case 4: pair(value_.toString(), "Enumeration"); break;
    case 5: pair(int32Text(value_), "Int32"); limits(int32Text); break;
    case 6: pair(longText(value_), "Int64"); limits(longText); break;
    case 7:
      // The value is padded to precision_ digits, so 1.5 at precision 3 reads 1.500, while the
      // limits below use only as many digits as decimalsFor counts.
      pair(QString::number(value_.toDouble(), 'f', precision_), "Double");
      limits([this](const QVariant& v) { return QString::number(v.toDouble(), 'f', decimalsFor(v.toDouble())); });
      break;
    case 8: case 9: pair(value_.toString(), "Int64"); break;
    case 10: pair(QStringLiteral("Exec"), "Command"); break;
    default: break;
  }
  // Indexed by accessCode_ - 1: code 1 gives RW and code 5 gives NA. The range check below keeps
  // codes such as 0 or 6 out of the array and shows them as Undefined.
  static const char* const kAccessTexts[] = {"RW", "RO", "WO", "NI", "NA"};
  out.append({label(kAccess), accessCode_ >= 1 && accessCode_ <= 5 ? QString::fromLatin1(kAccessTexts[accessCode_ - 1])
                                                                   : QStringLiteral("Undefined")});
  return out;
}

// --- kind 0
QtZunPropertyLabel::QtZunPropertyLabel(int kind) : QtZunProperty(kind) {}
void QtZunPropertyLabel::setValue(const QVariant& v) {
  const QSignalBlocker block(this);
  setText(v.toString());
  value_ = previousValue_ = v;
}
void QtZunPropertyLabel::setEditable(bool on) {
  editable_ = on;
  setEnabled(on);
}

// --- kind 1
QtZunPropertyLineEdit::QtZunPropertyLineEdit(int kind) : QtZunProperty(kind) {
  connect(this, &QLineEdit::editingFinished, this, &QtZunPropertyLineEdit::slot_value_changed);
}
void QtZunPropertyLineEdit::setValue(const QVariant& v) {
  const QSignalBlocker block(this);
  setText(v.toString());
  value_ = previousValue_ = v;
}
void QtZunPropertyLineEdit::setEditable(bool on) {
  editable_ = on;
  setEnabled(on);
}
// editingFinished also fires when the field merely loses focus, so unchanged text is filtered out
// here. The comparison is with previousValue_, which moves only in setValue, not with the last
// text sent.
void QtZunPropertyLineEdit::slot_value_changed() {
  if (text() == previousValue_.toString()) return;
  value_ = text();
  emit signal_value_changed();
}

// --- kind 2
QtZunPropertyCheckBox::QtZunPropertyCheckBox(int kind) : QtZunProperty(kind) {
  connect(this, &QCheckBox::stateChanged, this, &QtZunPropertyCheckBox::slot_state_changed);
}
// setChecked emits stateChanged when the state flips. Without the blocker, a value loaded by the
// program would run slot_state_changed and go out as a user edit.
void QtZunPropertyCheckBox::setValue(const QVariant& v) {
  const QSignalBlocker block(this);
  setChecked(v.toBool());
  value_ = previousValue_ = v;
}
void QtZunPropertyCheckBox::setEditable(bool on) {
  editable_ = on;
  setEnabled(on);
}
void QtZunPropertyCheckBox::slot_state_changed(int state) {
  value_ = state == Qt::Checked;
  emit signal_value_changed();
}

// --- kinds 3 and 4 share their combo handling
namespace {
// Selects the entry whose text matches exactly. If none does, the selection stays as it was,
// although the callers still store the text in value_; the entries therefore have to be filled
// before the value is set.
void setComboText(QComboBox* combo, const QVariant& v) {
  const QSignalBlocker block(combo);
  const int i = combo->findText(v.toString());
  if (i >= 0) combo->setCurrentIndex(i);
}
// The first item added to an empty combo becomes current by itself. The blocker keeps that, and
// the reset by clear(), from being reported as a choice; value_ is left alone until the next
// setValue.
void fillCombo(QComboBox* combo, const QStringList& list) {
  const QSignalBlocker block(combo);
  combo->clear();
  combo->addItems(list);
}
}  // namespace

QtZunPropertyComboBox::QtZunPropertyComboBox(int kind) : QtZunProperty(kind) {
  // Strong focus leaves out focus by wheel, so scrolling over the row does not move the keyboard
  // focus into it.
  setFocusPolicy(Qt::StrongFocus);
  connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          &QtZunPropertyComboBox::slot_currentIndexChanged);
}
void QtZunPropertyComboBox::setValue(const QVariant& v) {
  setComboText(this, v);
  value_ = previousValue_ = v.toString();
}
void QtZunPropertyComboBox::setEditable(bool on) {
  editable_ = on;
  setEnabled(on);
}
void QtZunPropertyComboBox::setEntries(const QStringList& list) {
  entries_ = list;
  fillCombo(this, list);
}
void QtZunPropertyComboBox::clearEntries() {
  entries_.clear();
  fillCombo(this, {});
}
// entries_ has the same order as the combo, so the index fits both. An index of -1, meaning no
// selection, yields an empty string instead of an out-of-range access.
void QtZunPropertyComboBox::slot_currentIndexChanged(int index) {
  value_ = entries_.value(index);
  emit signal_value_changed();
}

QtZunComboBoxButton::QtZunComboBoxButton(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  combo_ = new QComboBox(this);
  combo_->setFocusPolicy(Qt::StrongFocus);
  button_ = new QPushButton(this);
  button_->setMinimumSize(20, 20);
  button_->setMaximumSize(20, 20);
  row->addWidget(combo_);
  row->addWidget(button_);
}

QtZunPropertyComboBoxButton::QtZunPropertyComboBoxButton(int kind) : QtZunProperty(kind) {
  connect(combo_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          &QtZunPropertyComboBoxButton::slot_currentIndexChanged);
  connect(button_, &QPushButton::clicked, this, &QtZunPropertyComboBoxButton::slot_button_clicked);
}
void QtZunPropertyComboBoxButton::setValue(const QVariant& v) {
  setComboText(combo_, v);
  value_ = previousValue_ = v.toString();
}
// The combo and the button are switched separately, so a row that is not editable also cannot emit
// signal_button_clicked from a click.
void QtZunPropertyComboBoxButton::setEditable(bool on) {
  editable_ = on;
  combo_->setEnabled(on);
  button_->setEnabled(on);
}
void QtZunPropertyComboBoxButton::setEntries(const QStringList& list) {
  entries_ = list;
  fillCombo(combo_, list);
}
void QtZunPropertyComboBoxButton::clearEntries() {
  entries_.clear();
  fillCombo(combo_, {});
}
void QtZunPropertyComboBoxButton::slot_currentIndexChanged(int index) {
  value_ = entries_.value(index);
  emit signal_value_changed();
}
// Passes the editor itself, so one receiver can serve the buttons of several rows and still tell
// which was pressed.
void QtZunPropertyComboBoxButton::slot_button_clicked() { emit signal_button_clicked(this); }

// --- kind 5
QtZunPropertySpinBox::QtZunPropertySpinBox(int kind) : QtZunProperty(kind) {
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QSpinBox::editingFinished, this, &QtZunPropertySpinBox::slot_editingFinished);
}
void QtZunPropertySpinBox::setValue(const QVariant& v) {
  {
    const QSignalBlocker block(this);
    // The qualified name is needed: a plain setValue would pick this class's QVariant version and
    // call itself without end.
    QSpinBox::setValue(v.toInt());
  }
  // Reads the value back from the box, which clamps to its range: 300 with a maximum of 255 is
  // stored as 255. Limits that arrive after the value come too late for it.
  value_ = previousValue_ = QSpinBox::value();
}
void QtZunPropertySpinBox::setEditable(bool on) {
  editable_ = on;
  setEnabled(on);
}
// With valid false the box opens up to the whole int32 range and hasMaximum_ keeps the limit out
// of the descriptions. setMinimum works the same way at the lower end.
void QtZunPropertySpinBox::setMaximum(const QVariant& v, bool valid) {
  hasMaximum_ = valid;
  maximum_ = valid ? QVariant(v.toInt()) : QVariant(std::numeric_limits<int32_t>::max());
  {
    const QSignalBlocker block(this);
    QSpinBox::setMaximum(maximum_.toInt());
  }
  if (QSpinBox::value() > maximum_.toInt()) setValue(maximum_);
}
void QtZunPropertySpinBox::setMinimum(const QVariant& v, bool valid) {
  hasMinimum_ = valid;
  minimum_ = valid ? QVariant(v.toInt()) : QVariant(std::numeric_limits<int32_t>::min());
  {
    const QSignalBlocker block(this);
    QSpinBox::setMinimum(minimum_.toInt());
  }
  if (QSpinBox::value() < minimum_.toInt()) setValue(minimum_);
}
void QtZunPropertySpinBox::setIncrement(const QVariant& v, bool valid) {
  hasIncrement_ = valid;
  increment_ = valid ? QVariant(v.toInt()) : QVariant(1);
  setSingleStep(increment_.toInt());
}
// Replaces Qt's stepping, which multiplies by the step count: a page key passes 10 or -10, yet
// only the sign is used. The sum is taken in 64 bits, so adding to the largest int32 cannot
// overflow.
void QtZunPropertySpinBox::stepBy(int steps) {
  // One increment per press, down for every downward step (arrow or page key).
  const qint64 next = steps < 0 ? qint64(value_.toInt()) - increment_.toInt() : qint64(value_.toInt()) + increment_.toInt();
  // The first clamp makes the cast to int32 valid, then setValue clamps to the box's own range.
  // From 250 with increment 10 and maximum 255, next is 260 and 255 is stored. The signal goes out
  // explicitly because setValue blocks the box's own.
  setValue(static_cast<int32_t>(std::clamp<qint64>(next, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max())));
  emit signal_value_changed();
}
void QtZunPropertySpinBox::slot_editingFinished() {
  // After setValue or a step, value_ already equals the box, so leaving the field sends nothing.
  // Only a typed number that differs gets through, and it is sent once.
  if (QSpinBox::value() == value_.toInt()) return;
  value_ = QSpinBox::value();
  emit signal_value_changed();
}

// --- kinds 6 and 7
QtZunPropertyDoubleSpinBox::QtZunPropertyDoubleSpinBox(int kind) : QtZunProperty(kind) {
  setFocusPolicy(Qt::StrongFocus);
  setDecimals(precision_);
  connect(this, &QDoubleSpinBox::editingFinished, this, &QtZunPropertyDoubleSpinBox::slot_editingFinished);
}
void QtZunPropertyDoubleSpinBox::setValue(const QVariant& v) {
  {
    const QSignalBlocker block(this);
    QDoubleSpinBox::setValue(v.toDouble());
  }
  // The box rounds to its decimals as well as clamping, and the result is what gets stored: with 3
  // decimals, 0.12345 becomes 0.123. The precision therefore has to be set before the value.
  value_ = previousValue_ = QDoubleSpinBox::value();
}
void QtZunPropertyDoubleSpinBox::setEditable(bool on) {
  editable_ = on;
  setEnabled(on);
}
void QtZunPropertyDoubleSpinBox::setMaximum(const QVariant& v, bool valid) {
  hasMaximum_ = valid;
  maximum_ = valid ? QVariant(v.toDouble()) : QVariant(kInt64Max);
  {
    const QSignalBlocker block(this);
    QDoubleSpinBox::setMaximum(maximum_.toDouble());
  }
  if (QDoubleSpinBox::value() > maximum_.toDouble()) setValue(maximum_);
}
void QtZunPropertyDoubleSpinBox::setMinimum(const QVariant& v, bool valid) {
  hasMinimum_ = valid;
  minimum_ = valid ? QVariant(v.toDouble()) : QVariant(kInt64Min);
  {
    const QSignalBlocker block(this);
    QDoubleSpinBox::setMinimum(minimum_.toDouble());
  }
  if (QDoubleSpinBox::value() < minimum_.toDouble()) setValue(minimum_);
}
// Without a step from the device, kind 6 moves by 1 and kind 7 by a step taken from precision_,
// never finer than 0.01: precision 1 gives 0.1, precision 3 gives 0.01. precision_ is read only
// now, so call setPrecision first.
void QtZunPropertyDoubleSpinBox::setIncrement(const QVariant& v, bool valid) {
  hasIncrement_ = valid;
  if (valid)
    increment_ = v.toDouble();
  else if (type_ == 6)
    increment_ = 1.0;
  else
    increment_ = 1.0 / std::pow(10.0, std::min(precision_, 2));
  setSingleStep(increment_.toDouble());
}
void QtZunPropertyDoubleSpinBox::setPrecision(const QVariant& v, bool valid) {
  hasPrecision_ = valid;
  precision_ = valid ? v.toInt() : 3;
  setDecimals(precision_);
}
// As in the integer box, only the sign of steps counts. Here value_ is written directly, so
// previousValue_ keeps the value of the last setValue.
void QtZunPropertyDoubleSpinBox::stepBy(int steps) {
  double next = steps < 0 ? value_.toDouble() - increment_.toDouble() : value_.toDouble() + increment_.toDouble();
  // A step never leaves the range: the device would be handed a value past its limit.
  next = std::clamp(next, QDoubleSpinBox::minimum(), QDoubleSpinBox::maximum());
  value_ = next;
  {
    const QSignalBlocker block(this);
    QDoubleSpinBox::setValue(next);
  }
  emit signal_value_changed();
}
void QtZunPropertyDoubleSpinBox::slot_editingFinished() {
  if (QDoubleSpinBox::value() == value_.toDouble()) return;
  value_ = QDoubleSpinBox::value();
  emit signal_value_changed();
}

// The base constructor has already applied precision_ to the box, so the decimals are set to 0
// afterwards. precision_ itself is not changed, and a later setPrecision call would bring decimals
// back.
QtZunPropertySpinBoxLong::QtZunPropertySpinBoxLong(int kind) : QtZunPropertyDoubleSpinBox(kind) { setDecimals(0); }

// --- kinds 8 and 9
QtZunPropertyIpAddr::QtZunPropertyIpAddr(int kind) : QtZunProperty(kind) {
  // The empty QOverload selects the form of the signal that has no arguments, which is what the
  // slot expects.
  connect(this, QOverload<>::of(&MolbIpAdder::signal_editingFinished), this, &QtZunPropertyIpAddr::slot_editingFinished);
}
void QtZunPropertyIpAddr::setValue(const QVariant& v) {
  setText(v.toString());
  value_ = previousValue_ = v;
}
void QtZunPropertyIpAddr::setEditable(bool on) {
  editable_ = on;
  QWidget::setEnabled(on);
}
// Finishing with the text that enteredText() already reports sends nothing. Otherwise value_ is
// updated before the signal, so a receiver reads the new address. The MAC editor below follows the
// same order.
void QtZunPropertyIpAddr::slot_editingFinished() {
  if (text() == enteredText()) return;
  value_ = text();
  emit signal_value_changed();
}

QtZunPropertyMacAddr::QtZunPropertyMacAddr(int kind) : QtZunProperty(kind) {
  connect(this, &QtMacAddrEdit::signal_editingFinished, this, &QtZunPropertyMacAddr::slot_editingFinished);
}
void QtZunPropertyMacAddr::setValue(const QVariant& v) {
  setText(v.toString());
  value_ = previousValue_ = v;
}
void QtZunPropertyMacAddr::setEditable(bool on) {
  editable_ = on;
  setEnabled(on);
}
void QtZunPropertyMacAddr::slot_editingFinished() {
  if (text() == enteredText()) return;
  value_ = text();
  emit signal_value_changed();
}

// --- kind 10
QtZunPropertyPushButtn::QtZunPropertyPushButtn(int kind) : QtZunProperty(kind) {
  setFixedHeight(20);
  // Connects signal to signal: each click is reported as a value change although value_ stays the
  // same, which is how a command runs through the same path as an edit.
  connect(this, &QPushButton::clicked, this, &QtZunPropertyPushButtn::signal_value_changed);
}
// The value of a command row is its caption. Setting a button's text emits no clicked signal, so
// no blocker is needed.
void QtZunPropertyPushButtn::setValue(const QVariant& v) {
  setText(v.toString());
  value_ = previousValue_ = v;
}
void QtZunPropertyPushButtn::setEditable(bool on) {
  editable_ = on;
  setEnabled(on);
}
