// A camera feature editor driven by the keys a user presses.
#pragma once

#include <QAbstractSpinBox>
#include <QTest>

#include "QtZunProperty.h"

// Steps the list editor to `name` with the arrow keys; false when the list
// has no such entry.
inline bool chooseByKeys(QtZunPropertyComboBox* combo, const QString& name) {
  const int target = combo ? combo->findText(name) : -1;
  if (target < 0) return false;
  combo->setFocus();
  while (combo->currentIndex() != target)
    QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
  return true;
}

// Selects the spin box's text, types `value` over it and ends with `done`.
inline void typeByKeys(QAbstractSpinBox* spin, qlonglong value, Qt::Key done = Qt::Key_Return) {
  spin->setFocus();
  QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(spin, QByteArray::number(value).constData());
  QTest::keyClick(spin, done);
}
