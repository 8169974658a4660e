// The editors of the property trees: each is one Qt widget and at the same
// time a QtZunProperty, which carries the item's texts, value, restore point,
// limits and entries. A value set by the program never raises
// signal_value_changed(); only the user's edits do.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPair>
#include <QPushButton>
#include <QRegExp>
#include <QSpinBox>
#include <QStringList>
#include <QVariant>

#include "QtAddrEdit.h"

using ZunDescription = QList<QPair<QString, QString>>;

// Not a QObject, so it can declare no signals: each editor that reports edits declares its own
// signal_value_changed(). Attribute setters that only some kinds can use do nothing here, so a
// caller may send any attribute to any editor without checking its kind.
class QtZunProperty {
 public:
  explicit QtZunProperty(int kind);

  virtual void setName(const QString& text) { name_ = text; }
  virtual void setDisplayName(const QString& text) { displayName_ = text; }
  virtual void setCategory(const QString& text) { category_ = text; }
  virtual void setParamName(const QString& text) { paramName_ = text; }
  // Passing a null QString leaves the text null, which reads as never set; pass "" for a text that
  // is set but empty.
  virtual void setValueText(const QString& text) { valueText_ = text; }
  virtual QString name() const { return name_; }
  virtual QString displayName() const { return displayName_; }
  virtual QString category() const { return category_; }
  // Drops the value without storing it, so value() changes only through an editor's override.
  virtual void setValue(const QVariant&) {}
  // Stored apart from value_: setting the restore point changes neither the current value nor what
  // the widget shows.
  virtual void setPreviousValue(const QVariant& v) { previousValue_ = v; }
  virtual QVariant value() const { return value_; }
  virtual QVariant previousValue() const { return previousValue_; }
  virtual void setEditable(bool) {}
  // An editor that does not override this keeps hasMaximum_ false, and its maximum() then reports
  // no limit. The same holds for the minimum and the increment.
  virtual void setMaximum(const QVariant&, bool) {}
  virtual void setMinimum(const QVariant&, bool) {}
  virtual void setIncrement(const QVariant&, bool) {}
  virtual void setEntries(const QStringList&) {}
  virtual void clearEntries() {}
  virtual void setPrecision(const QVariant&, bool) {}
  // The widget face of the editor.
  virtual QWidget* widget() = 0;

  int type() const { return type_; }
  QStringList entries() const { return entries_; }
  // Returns false and leaves `out` untouched when there is no limit, so the caller must test the
  // result before reading it.
  bool maximum(QVariant& out) const { return limit(hasMaximum_, maximum_, out); }
  bool minimum(QVariant& out) const { return limit(hasMinimum_, minimum_, out); }
  bool increment(QVariant& out) const { return limit(hasIncrement_, increment_, out); }
  int visibility() const { return visibility_; }
  void setVisibility(int v) { visibility_ = v; }
  int accessCode() const { return accessCode_; }
  void setAccessCode(int v) { accessCode_ = v; }
  bool editable() const { return editable_; }
  QList<QtZunProperty*> children() const { return children_; }
  // Stores a plain pointer and takes no ownership, so a child must still exist whenever the list
  // is followed. children() returns a copy of the list; appending to that copy adds nothing here.
  void addChild(QtZunProperty* child) { children_.append(child); }
  int precision() const { return precision_; }

  ZunDescription describeBoardParameter() const;
  ZunDescription describeFeature() const;
  // Decimals that show x without trailing zeros, at most `precision`.
  int decimalsFor(double x) const;

  // The editor of a widget, or null when the widget is none.
  static QtZunProperty* of(QObject* object);

 protected:
  // Protected because it is not virtual: deleting through a QtZunProperty pointer does not
  // compile. Deleting the widget runs QWidget's virtual destructor, which destroys this half as
  // well.
  ~QtZunProperty() = default;  // destroyed through the widget
  // Only kinds 5, 6 and 7 have limits. Kind 6 with its flag set copies v and returns true; kind 4
  // returns false even with the flag set.
  bool limit(bool has, const QVariant& v, QVariant& out) const {
    if ((type_ < 5 || type_ > 7) || !has) return false;
    out = v;
    return true;
  }

  bool editable_ = true;
  QString name_{""}, displayName_{""}, category_{""}, paramName_{""};  // empty, not null
  QString valueText_;  // null until a board parameter's value text is set
  QVariant value_, previousValue_, maximum_, minimum_, increment_;
  QStringList entries_;
  bool hasMaximum_ = false, hasMinimum_ = false, hasIncrement_ = false, hasPrecision_ = false;
  // Has no default, unlike the numbers below, so the constructor must set it: limit() branches on
  // it.
  int type_;
  QList<QtZunProperty*> children_;
  int visibility_ = 0;
  int accessCode_ = 0;
  int precision_ = 3;
  // Matches the zeros at the end together with a point directly before them: removing the match
  // turns "2.500" into "2.5" and "3.000" into "3". It also matches in "100", leaving "1", so the
  // text must contain a decimal point.
  QRegExp trailingZeros_{QStringLiteral("(\\.){0,1}0+$")};
};
// Lets the pointer travel in a QVariant; Qt does this by itself only for pointers to QObject
// classes.
Q_DECLARE_METATYPE(QtZunProperty*)

class QtZunPropertyLabel : public QLabel, public QtZunProperty {
  Q_OBJECT
 public:
  explicit QtZunPropertyLabel(int kind);
  void setValue(const QVariant& v) override;
  void setEditable(bool on) override;
  QWidget* widget() override { return this; }
};

// The Qt class stands first among the bases, as in the other editors, because moc requires the
// QObject base to come first.
class QtZunPropertyLineEdit : public QLineEdit, public QtZunProperty {
  Q_OBJECT
 public:
  explicit QtZunPropertyLineEdit(int kind);
  void setValue(const QVariant& v) override;
  void setEditable(bool on) override;
  QWidget* widget() override { return this; }
 signals:
  // Carries no argument, so a receiver has to identify the editor itself, for instance by passing
  // the sending object to of().
  void signal_value_changed();
 public slots:
  void slot_value_changed();
};

class QtZunPropertyCheckBox : public QCheckBox, public QtZunProperty {
  Q_OBJECT
 public:
  explicit QtZunPropertyCheckBox(int kind);
  // QCheckBox emits its state change for programmed changes too, so this setter must keep them
  // from being announced as a user's edit.
  void setValue(const QVariant& v) override;
  void setEditable(bool on) override;
  QWidget* widget() override { return this; }
 signals:
  void signal_value_changed();
 public slots:
  void slot_state_changed(int state);
};

class QtZunPropertyComboBox : public QComboBox, public QtZunProperty {
  Q_OBJECT
 public:
  explicit QtZunPropertyComboBox(int kind);
  void setValue(const QVariant& v) override;
  // Hides QComboBox::setEditable(), which makes the text typeable. A call through a QComboBox
  // pointer still reaches Qt's function, not this one.
  void setEditable(bool on) override;
  // Replacing a combo box's items can move its current index, so set the value again afterwards.
  void setEntries(const QStringList& list) override;
  void clearEntries() override;
  QWidget* widget() override { return this; }
 signals:
  void signal_value_changed();
 public slots:
  void slot_currentIndexChanged(int index);
};

// A combo box with a small button beside it.
class QtZunComboBoxButton : public QWidget {
  Q_OBJECT
 public:
  explicit QtZunComboBoxButton(QWidget* parent = nullptr);
  void setItemText(int index, const QString& text) { combo_->setItemText(index, text); }
  QComboBox* comboBox() const { return combo_; }
  QPushButton* button() const { return button_; }

 protected:
  QComboBox* combo_;
  QPushButton* button_;
};

// The widget here is the container, not a combo box: a cast to QComboBox fails, and comboBox()
// gives the inner one.
class QtZunPropertyComboBoxButton : public QtZunComboBoxButton, public QtZunProperty {
  Q_OBJECT
 public:
  explicit QtZunPropertyComboBoxButton(int kind);
  void setValue(const QVariant& v) override;
  void setEditable(bool on) override;
  void setEntries(const QStringList& list) override;
  void clearEntries() override;
  QWidget* widget() override { return this; }
 signals:
  void signal_value_changed();
  void signal_button_clicked(QtZunProperty* property);
 public slots:
  void slot_currentIndexChanged(int index);
  void slot_button_clicked();
};

class QtZunPropertySpinBox : public QSpinBox, public QtZunProperty {
  Q_OBJECT
 public:
  explicit QtZunPropertySpinBox(int kind);
  // Hides QSpinBox::setValue(int). A call through a QSpinBox pointer bypasses this setter and acts
  // on the bare widget.
  void setValue(const QVariant& v) override;
  void setEditable(bool on) override;
  void setMaximum(const QVariant& v, bool valid) override;
  void setMinimum(const QVariant& v, bool valid) override;
  void setIncrement(const QVariant& v, bool valid) override;
  // Qt calls this for the arrows, keys and wheel. A step does not itself emit editingFinished(),
  // which comes only with Enter or loss of focus.
  void stepBy(int steps) override;
  QWidget* widget() override { return this; }
 signals:
  void signal_value_changed();
 public slots:
  // Qt emits editingFinished() on Enter and on loss of focus even when the number is unchanged, so
  // being called does not prove an edit.
  void slot_editingFinished();
};

// Kinds 6 (64-bit integers, no decimals) and 7 (floating point).
class QtZunPropertyDoubleSpinBox : public QDoubleSpinBox, public QtZunProperty {
  Q_OBJECT
 public:
  explicit QtZunPropertyDoubleSpinBox(int kind);
  void setValue(const QVariant& v) override;
  void setEditable(bool on) override;
  void setMaximum(const QVariant& v, bool valid) override;
  void setMinimum(const QVariant& v, bool valid) override;
  void setIncrement(const QVariant& v, bool valid) override;
  void setPrecision(const QVariant& v, bool valid) override;
  void stepBy(int steps) override;
  QWidget* widget() override { return this; }
 signals:
  void signal_value_changed();
 public slots:
  void slot_editingFinished();
};

// Inherits the signal and slot of the floating-point editor, so a cast to that class matches both.
class QtZunPropertySpinBoxLong : public QtZunPropertyDoubleSpinBox {
  Q_OBJECT
 public:
  explicit QtZunPropertySpinBoxLong(int kind);
  // Ignores any precision sent, so an integer feature cannot gain decimal places.
  void setPrecision(const QVariant&, bool) override {}
};

class QtZunPropertyIpAddr : public QtIpAddrEdit, public QtZunProperty {
  Q_OBJECT
 public:
  explicit QtZunPropertyIpAddr(int kind);
  void setValue(const QVariant& v) override;
  void setEditable(bool on) override;
  QWidget* widget() override { return this; }
 signals:
  void signal_value_changed();
 public slots:
  void slot_editingFinished();
};

// Overrides no limit, entry or precision setter, so such attributes sent here are dropped by the
// base.
class QtZunPropertyMacAddr : public QtMacAddrEdit, public QtZunProperty {
  Q_OBJECT
 public:
  explicit QtZunPropertyMacAddr(int kind);
  void setValue(const QVariant& v) override;
  void setEditable(bool on) override;
  QWidget* widget() override { return this; }
 signals:
  void signal_value_changed();
 public slots:
  void slot_editingFinished();
};

// Declares no slot for edits, unlike the other editors that have signal_value_changed().
class QtZunPropertyPushButtn : public QPushButton, public QtZunProperty {
  Q_OBJECT
 public:
  explicit QtZunPropertyPushButtn(int kind);
  void setValue(const QVariant& v) override;
  void setEditable(bool on) override;
  QWidget* widget() override { return this; }
 signals:
  void signal_value_changed();
};
