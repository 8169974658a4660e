/*
 * Builds the pieces the log windows share; popup() relies on the constructor having switched off
 * the log's own menu, so that right clicks pass to the owner window, which hands the event on.
 */
#include "ToolLog.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QLabel>
#include <QMovie>
#include <QTextCursor>
#include <QTextEdit>

#include "QBaseMessageBox.h"

ToolLogMenu::ToolLogMenu(QWidget* owner, QTextEdit* log, const char* order)
    : menu(new QMenu("Menu", owner)), owner_(owner), log_(log) {
  selectAll = new QAction("Select All", menu);
  copy = new QAction("Copy", menu);
  clear = new QAction("Clear", menu);
  // For example, cxs gives Copy, Clear, Select All; a letter other than s or c adds Clear.
  for (const char* c = order; *c; ++c) {
    if (*c == '-')
      menu->addSeparator();
    else
      menu->addAction(*c == 's' ? selectAll : *c == 'c' ? copy : clear);
  }
  log->setContextMenuPolicy(Qt::NoContextMenu);
}

void ToolLogMenu::popup(QContextMenuEvent* event) {
  // The event's position is in the owner's coordinates, the log's geometry in its parent's, hence
  // the mapping.
  if (!log_->geometry().contains(log_->parentWidget()->mapFrom(owner_, event->pos()))) return;
  const bool hasText = !log_->document()->isEmpty();
  selectAll->setEnabled(hasText);
  clear->setEnabled(hasText);
  copy->setEnabled(log_->textCursor().hasSelection());
  menu->move(QCursor::pos());
  menu->show();
}

void ToolLogMenu::retranslate(const QString& selectAllText, const QString& copyText, const QString& clearText) {
  selectAll->setText(selectAllText);
  copy->setText(copyText);
  clear->setText(clearText);
}

void appendToLog(QTextEdit* log, const QString& text) {
  // insertPlainText writes at the cursor and replaces a selection, so the cursor first moves to
  // the end.
  log->moveCursor(QTextCursor::End);
  log->insertPlainText(text);
  log->moveCursor(QTextCursor::End);
}

QLabel* makeBusyLabel(QWidget* window) {
  auto* label = new QLabel(window);
  label->setAlignment(Qt::AlignCenter);
  auto* movie = new QMovie(":/Image/Load", QByteArray(), label);
  label->setMovie(movie);
  movie->start();
  label->hide();
  return label;
}

void toolInformation(const QString& text, const QString& title) {
  QBaseMessageBox::information(nullptr, title, text, QBaseMessageBox::YesOnly, QBaseMessageBox::Yes);
}
