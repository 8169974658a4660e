// The two-column tree of editors in which the viewer shows camera features
// and board parameters: column 0 the caption, column 1 the editor widget. It
// funnels every editor's change into one signal naming the editor and keeps
// the mouse wheel from ever changing a value.
#pragma once

#include <QHash>
#include <QPointer>
#include <QTreeWidget>

class QSignalMapper;
class QtZunProperty;

class QZunTreePropertyBrowser : public QTreeWidget {
  Q_OBJECT
 public:
  explicit QZunTreePropertyBrowser(QWidget* parent = nullptr);
  ~QZunTreePropertyBrowser() override;

  QtZunProperty* createEditor(int kind, const QString& name, const QString& displayName);
  void addProperty(QtZunProperty* editor);
  void addChildProperty(QTreeWidgetItem* parent, QtZunProperty* editor);
  void clearProperties();
  void setHeaderTexts(const QString& feature, const QString& value);
  void retranslateItem(QTreeWidgetItem* item, bool english, bool board);
  void retranslateEditor(QtZunProperty* editor, bool english, bool board);
  // The editor registered for a row, or null.
  QtZunProperty* editorOf(QTreeWidgetItem* item) const;

 signals:
  void signal_value_changed(QtZunProperty* property);
  void signal_item_clicked(QtZunProperty* property);
  void signal_item_buttonClicked(QtZunProperty* property);
  void signal_item_enter(QtZunProperty* property);

 public slots:
  void slot_mapped(int index);
  void slot_item_Changed(QTreeWidgetItem* current, QTreeWidgetItem* previous);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTreeWidgetItem* createRow(QTreeWidgetItem* parent, QtZunProperty* editor);
  QtZunProperty* editorAt(int index) const;
  QtZunProperty* editorOfWatched(QObject* watched, QWidget** rowWidget) const;

  QSignalMapper* mapper;
  QHash<int, int> kindByIndex;
  QHash<QTreeWidgetItem*, int> indexByItem;
  int nextIndex = 0;
  QObject* activeEditor = nullptr;
  // Every editor made here, in the tree or not yet (a load that was
  // stopped leaves some outside it): clearProperties frees them all.
  QList<QPointer<QWidget>> created_;
};
