// What the maintenance windows with a read-only log share: the log's context
// menu ("Select All", "Copy", "Clear"), text appended at the end, the busy
// label over a window, and the kit's one-button information box.
#pragma once

#include <QMenu>
#include <QString>

class QAction;
class QContextMenuEvent;
class QLabel;
class QTextEdit;
class QWidget;

class ToolLogMenu {
 public:
  // The actions in the order given by `order` ("Select All", "Copy", "Clear"
  // named by the letters s, c, x; '-' a separator).
  ToolLogMenu(QWidget* owner, QTextEdit* log, const char* order);
  // Opens the menu at the mouse cursor when the event lies inside the log,
  // with "Select All" and "Clear" only for a log with text and "Copy" only
  // for a selection.
  void popup(QContextMenuEvent* event);
  void retranslate(const QString& selectAll, const QString& copy, const QString& clear);

  QMenu* menu;
  QAction* selectAll;
  QAction* copy;
  QAction* clear;

 private:
  QWidget* owner_;
  QTextEdit* log_;
};

// Inserts text at the end of the log as plain text, as it came.
void appendToLog(QTextEdit* log, const QString& text);
// A label playing ":/Image/Load" centred, started and hidden.
QLabel* makeBusyLabel(QWidget* window);
// The kit's information box with the Yes button alone, titled "Information"
// unless a window gives its own (translated) title.
void toolInformation(const QString& text, const QString& title = QStringLiteral("Information"));
