// The two register tools: "Command" reads or writes one word of the open
// camera's registers, "Board Command" one register of the open board and
// runs the CRC sweep of a CoaXPress board. Both show a log with its context
// menu, an address and a value field, and a busy label while a run is under way.
#pragma once

#include <QBaseWidget.h>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QHBoxLayout;
class ToolLogMenu;
class RegisterThread;
class BoardRegisterThread;

class RegisterToolWindow : public QBaseWidget {
  Q_OBJECT
 public:
  ~RegisterToolWindow() override;
  QTextEdit* log() const { return textEdit_; }

 signals:
  void signal_close_widget();

 protected:
  // valuePattern: the value field's pattern; extraButton: a button placed before Read.
  RegisterToolWindow(QWidget* parent, const QString& valuePattern, QPushButton* extraButton);
  void appendLine(const QString& line);
  // The checks of a read (write false) or write request: an open device,
  // then the fields it needs. A passed check shows the busy label.
  bool acceptRequest(bool deviceOpen, const char* notOpen, bool write);
  // The request line of the log, after the worker started.
  void logRequest(bool write);
  // A text through the translator, in the window's own class context.
  QString translated(const char* text) const;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

  QTextEdit* textEdit_;
  QLineEdit* lineEdit_address_;
  QLineEdit* lineEdit_data_;
  QLabel* addressCaption_;
  QLabel* valueCaption_;
  QPushButton* pushButton_read_;
  QPushButton* pushButton_write_;
  QPushButton* extraButton_ = nullptr;
  QLabel* busy_;
  std::unique_ptr<ToolLogMenu> menu_;
};

class OperationRegisterDlg : public RegisterToolWindow {
  Q_OBJECT
 public:
  explicit OperationRegisterDlg(QWidget* parent = nullptr);
  ~OperationRegisterDlg() override;
  void retranslateUi();
  RegisterThread* worker() const { return worker_; }

 public slots:
  void slot_button_read_clicked();
  void slot_button_write_clicked();
  void slot_read_write_status(bool bRead, int pData);
  void slot_action_copy();
  void slot_action_clear();
  void slot_action_selectAll();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  RegisterThread* worker_;
};

class ZunBoardRegisterDlg : public RegisterToolWindow {
  Q_OBJECT
 public:
  explicit ZunBoardRegisterDlg(QWidget* parent = nullptr);
  ~ZunBoardRegisterDlg() override;
  void retranslateUi();
  BoardRegisterThread* worker() const { return worker_; }

 public slots:
  void slot_button_read_clicked();
  void slot_button_write_clicked();
  void slot_button_crc_verify();
  void slot_read_write_status(int nOpeType, unsigned int pData);
  void slotShowInfor(QString text);
  void slot_action_copy();
  void slot_action_clear();
  void slot_action_selectAll();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void setButtonsEnabled(bool on);
  QPushButton* pushButtonCRCVerify_;
  BoardRegisterThread* worker_;
};
