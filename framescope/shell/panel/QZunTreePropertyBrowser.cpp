/*
 * Creates editor widgets by kind, places them in tree rows and turns their changes and mouse or
 * focus events into signals that carry the editor. An editor is made by createEditor and then
 * added, which gives its row a running index. That index links the signal mapper, kindByIndex and
 * indexByItem, so the three must be filled and emptied together. Changes travel from the widget
 * through the mapper to slot_mapped, while eventFilter watches the widgets for selection, hovering
 * and the wheel. clearProperties ends the cycle and starts the indices at 0 again.
 */
#include "QZunTreePropertyBrowser.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalMapper>
#include <QTreeWidgetItemIterator>
#include <QWheelEvent>

#include "LanguageTables.h"
#include "QtZunProperty.h"

QZunTreePropertyBrowser::QZunTreePropertyBrowser(QWidget* parent) : QTreeWidget(parent), mapper(new QSignalMapper(this)) {
  // Registering the pointer type lets the signals that carry it be used with queued connections.
  qRegisterMetaType<QtZunProperty*>("QtZunProperty*");
  setColumnCount(2);
  setColumnWidth(0, 275);
  setIndentation(10);
  setHeaderLabels({tr("Feature"), tr("Value")});
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(mapper, &QSignalMapper::mappedInt, this, &QZunTreePropertyBrowser::slot_mapped);
  connect(this, &QTreeWidget::currentItemChanged, this, &QZunTreePropertyBrowser::slot_item_Changed);
  setCursor(Qt::ArrowCursor);
  setFont(QApplication::font());
}

QZunTreePropertyBrowser::~QZunTreePropertyBrowser() = default;

// Returns null for a kind outside 0 to 10; addProperty and addChildProperty ignore null, so the
// result can be passed on unchecked. The editor is not in the tree yet, but created_ already
// tracks its widget.
QtZunProperty* QZunTreePropertyBrowser::createEditor(int kind, const QString& name, const QString& displayName) {
  QtZunProperty* e = nullptr;
  switch (kind) {
    case 0: e = new QtZunPropertyLabel(kind); break;
    case 1: e = new QtZunPropertyLineEdit(kind); break;
    case 2: e = new QtZunPropertyCheckBox(kind); break;
    case 3: e = new QtZunPropertyComboBox(kind); break;
    case 4: e = new QtZunPropertyComboBoxButton(kind); break;
    case 5: e = new QtZunPropertySpinBox(kind); break;
    case 6: e = new QtZunPropertySpinBoxLong(kind); break;
    case 7: e = new QtZunPropertyDoubleSpinBox(kind); break;
    case 8: e = new QtZunPropertyIpAddr(kind); break;
    case 9: e = new QtZunPropertyMacAddr(kind); break;
    case 10: e = new QtZunPropertyPushButtn(kind); break;
    default: return nullptr;
  }
  e->setName(name);
  e->setDisplayName(displayName);
  created_.append(e->widget());
  // Kind 4 is made of a combo box and a button. Mouse, focus and wheel events go to these two
  // parts, so the filter sits on them and not on the surrounding widget.
  if (kind == 4) {
    auto* combined = static_cast<QtZunPropertyComboBoxButton*>(e);
    combined->comboBox()->installEventFilter(this);
    combined->button()->installEventFilter(this);
  } else {
    e->widget()->installEventFilter(this);
  }
  return e;
}

// Adds the row, then its children recursively, so indices run parent first: a parent with two
// children takes 0, 1 and 2, and the next top-level row takes 3.
QTreeWidgetItem* QZunTreePropertyBrowser::createRow(QTreeWidgetItem* parent, QtZunProperty* editor) {
  auto* row = parent ? new QTreeWidgetItem(parent, 0) : new QTreeWidgetItem(this, 0);
  row->setText(0, editor->displayName());
  const int kind = editor->type();
  if (kind >= 0 && kind <= 10) {
    QWidget* w = editor->widget();
    setItemWidget(row, 1, w);
    // The string form finds the signal by name at run time, so it works on a plain QWidget pointer
    // whatever the editor class. Kind 0, the label, has no change to report but still takes an
    // index.
    if (kind >= 1) connect(w, SIGNAL(signal_value_changed()), mapper, SLOT(map()));
    if (kind == 4)
      connect(static_cast<QtZunPropertyComboBoxButton*>(editor), &QtZunPropertyComboBoxButton::signal_button_clicked, this,
              &QZunTreePropertyBrowser::signal_item_buttonClicked);
    mapper->setMapping(w, nextIndex);
    kindByIndex.insert(nextIndex, kind);
    indexByItem.insert(row, nextIndex);
    ++nextIndex;
  }
  for (QtZunProperty* child : editor->children()) addChildProperty(row, child);
  return row;
}

void QZunTreePropertyBrowser::addProperty(QtZunProperty* editor) {
  if (editor) createRow(nullptr, editor);
}

void QZunTreePropertyBrowser::addChildProperty(QTreeWidgetItem* parent, QtZunProperty* editor) {
  if (editor) createRow(parent, editor);
}

// The mapper holds the way from index to widget, and the property is then found from the widget.
// Callers check kindByIndex first.
QtZunProperty* QZunTreePropertyBrowser::editorAt(int index) const {
  return QtZunProperty::of(mapper->mapping(index));
}

QtZunProperty* QZunTreePropertyBrowser::editorOf(QTreeWidgetItem* item) const {
  const auto it = indexByItem.constFind(item);
  return it == indexByItem.constEnd() || !kindByIndex.contains(*it) ? nullptr : editorAt(*it);
}

void QZunTreePropertyBrowser::clearProperties() {
  // The size can serve as the upper bound because createRow hands out indices without gaps,
  // starting at 0.
  const int count = kindByIndex.size();
  for (int i = 0; i < count; ++i) {
    if (QObject* w = mapper->mapping(i)) {
      // The filter goes first, so that events arriving before the deferred deletion no longer
      // reach this tree.
      w->removeEventFilter(this);
      if (auto* e = QtZunProperty::of(w); e && e->type() == 4) {
        auto* combined = static_cast<QtZunPropertyComboBoxButton*>(e);
        combined->comboBox()->removeEventFilter(this);
        combined->button()->removeEventFilter(this);
      }
      mapper->removeMappings(w);
      // Deletion waits for the event loop, since the call may come from a signal of the very
      // editor being removed.
      w->deleteLater();
    }
  }
  activeEditor = nullptr;
  // The maps are emptied before the rows go, so a change of the current item during clear() finds
  // no editor to report.
  kindByIndex.clear();
  indexByItem.clear();
  nextIndex = 0;
  // The rows must not delete the editors a second time.
  for (QTreeWidgetItemIterator it(this); *it; ++it) {
    if (QWidget* w = itemWidget(*it, 1)) {
      w->setParent(nullptr);
      w->hide();
    }
  }
  clear();
  // This reaches editors that never got a row. Those from the loop above may be scheduled again,
  // which Qt allows, and QPointer turns null for widgets already gone.
  for (const QPointer<QWidget>& w : created_)
    if (w) w->deleteLater();
  created_.clear();
}

void QZunTreePropertyBrowser::setHeaderTexts(const QString& feature, const QString& value) {
  headerItem()->setText(1, value);
  headerItem()->setText(0, feature);
}

// Texts are translated from entries(), not from what the combo box shows, so the language can be
// switched back and forth. The position in entries() must match the position in the box. Kind 10
// reads "Exec" in either language.
void QZunTreePropertyBrowser::retranslateEditor(QtZunProperty* editor, bool english, bool board) {
  if (!editor) return;
  const int kind = editor->type();
  if (kind == 3 || kind == 4) {
    const QStringList entries = editor->entries();
    for (int i = 0; i < entries.size(); ++i) {
      const QString text = english ? entries[i] : board ? translateBoardValue(entries[i]) : translateDeviceValue(entries[i]);
      if (kind == 3)
        static_cast<QtZunPropertyComboBox*>(editor)->setItemText(i, text);
      else
        static_cast<QtZunPropertyComboBoxButton*>(editor)->setItemText(i, text);
    }
  } else if (kind == 10) {
    static_cast<QtZunPropertyPushButtn*>(editor)->setText(QStringLiteral("Exec"));
  }
}

// The caption is likewise derived from the stored names and not from the row's present text.
// English uses the display name as it is; rows without an editor are left alone.
void QZunTreePropertyBrowser::retranslateItem(QTreeWidgetItem* item, bool english, bool board) {
  QtZunProperty* e = item ? editorOf(item) : nullptr;
  if (!e) return;
  retranslateEditor(e, english, board);
  QString caption = e->displayName();
  if (!english)
    caption = board ? translateBoardName(e->name(), e->displayName()) : translateDeviceName(e->name(), e->displayName());
  item->setText(0, caption);
}

// The editor is announced as the selected one before its new value is, so listeners know the item
// when the change arrives.
void QZunTreePropertyBrowser::slot_mapped(int index) {
  if (!kindByIndex.contains(index)) return;
  QtZunProperty* e = editorAt(index);
  emit signal_item_clicked(e);
  emit signal_value_changed(e);
}

// Losing the current row is reported as a null editor, so listeners of signal_item_clicked must
// accept null.
void QZunTreePropertyBrowser::slot_item_Changed(QTreeWidgetItem* current, QTreeWidgetItem*) {
  if (!current) {
    emit signal_item_clicked(nullptr);
    return;
  }
  const auto it = indexByItem.constFind(current);
  if (it != indexByItem.constEnd() && kindByIndex.contains(*it)) emit signal_item_clicked(editorAt(*it));
}

// Tries the watched object, then its parent: a part of a kind 4 editor carries no property itself,
// but the widget around it does. rowWidget is written only when an editor is found.
QtZunProperty* QZunTreePropertyBrowser::editorOfWatched(QObject* watched, QWidget** rowWidget) const {
  if (QtZunProperty* e = QtZunProperty::of(watched)) {
    *rowWidget = qobject_cast<QWidget*>(watched);
    return e;
  }
  if (QtZunProperty* e = watched->parent() ? QtZunProperty::of(watched->parent()) : nullptr) {
    *rowWidget = qobject_cast<QWidget*>(watched->parent());
    return e;
  }
  return nullptr;
}

bool QZunTreePropertyBrowser::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  // This remembers the watched part itself, not the row's widget, because the wheel branch
  // compares it with the object under the mouse.
  if (t == QEvent::MouseButtonPress || t == QEvent::FocusIn) activeEditor = watched;
  if (t == QEvent::FocusOut) activeEditor = nullptr;
  if (t == QEvent::MouseButtonPress || t == QEvent::FocusIn) {
    QWidget* rowWidget = nullptr;
    if (QtZunProperty* e = editorOfWatched(watched, &rowWidget)) {
      for (QTreeWidgetItemIterator it(this); *it; ++it) {
        if (itemWidget(*it, 1) == rowWidget) {
          // If the row was not current, this call already emits signal_item_clicked through
          // slot_item_Changed, and the next line emits it again. Listeners should cope with the
          // repeat.
          setCurrentItem(*it);
          emit signal_item_clicked(e);
          break;
        }
      }
    }
    // False lets the press or focus change go on to the editor, which needs it to work.
    return false;
  }
  if (t == QEvent::Enter) {
    QWidget* rowWidget = nullptr;
    if (QtZunProperty* e = editorOfWatched(watched, &rowWidget)) emit signal_item_enter(e);
    return false;
  }
  if (t == QEvent::Wheel) {
    // Over any other editor the tree scrolls as its scroll bar would.
    if (watched != activeEditor) {
      QScrollBar* bar = verticalScrollBar();
      // Multiplying before dividing keeps small deltas: with 3 lines per notch, a delta of 40
      // gives 40 * 3 / 120 = 1 line, where 40 / 120 would already be 0. A positive delta lowers
      // the bar's value and scrolls up.
      const int lines = static_cast<QWheelEvent*>(event)->angleDelta().y() * QApplication::wheelScrollLines() / 120;
      bar->setValue(bar->value() - lines * bar->singleStep());
    }
    // The wheel event ends here even over the active editor, so turning the wheel cannot alter a
    // value.
    return true;
  }
  return QTreeWidget::eventFilter(watched, event);
}
