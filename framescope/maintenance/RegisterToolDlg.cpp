/*
 * Gives both register windows one base that builds the log, the input fields, the buttons and the
 * busy label, while each window adds its worker thread, slots and texts. A click passes
 * acceptRequest, starts the worker and then logs the request; the answer comes back through a
 * queued signal to slot_read_write_status, which hides the busy label and logs the result. The
 * workers differ in their success status: 0 for the camera, 1 for the board. LanguageType picks
 * the wording of the log lines, whereas labels and refusals go through Qt's translator.
 */
#include "RegisterToolDlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTextEdit>
#include <QVBoxLayout>

#include "RegisterThread.h"
#include "ToolLog.h"
#include "ViewerGlobals.h"
#include "ZunFrameGrabber.h"

namespace {

QLabel* caption() {
  auto* label = new QLabel;
  label->setFixedWidth(75);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

// The viewer's language 0 shows the Chinese text.
QString choose(const QString& english, const char* chinese) {
  return LanguageType == 0 ? QString::fromUtf8(chinese) : english;
}

}  // namespace

RegisterToolWindow::RegisterToolWindow(QWidget* parent, const QString& valuePattern, QPushButton* extraButton)
    : QBaseWidget(parent) {
  QWidget* content = contentWidget();
  auto* layout = new QVBoxLayout(content);
  layout->setSpacing(20);
  layout->setContentsMargins(9, 9, 9, 9);
  textEdit_ = new QTextEdit;
  textEdit_->setObjectName("textEdit");
  textEdit_->setReadOnly(true);
  layout->addWidget(textEdit_);

  auto* fields = new QHBoxLayout;
  fields->setSpacing(0);
  addressCaption_ = caption();
  valueCaption_ = caption();
  lineEdit_address_ = new QLineEdit;
  lineEdit_address_->setObjectName("lineEdit_address");
  // Takes up to 16 hex digits without a 0x prefix. Shorter input counts as intermediate for the
  // validator, so text() can return an address such as 1A.
  lineEdit_address_->setValidator(
      new QRegularExpressionValidator(QRegularExpression("[a-fA-F0-9]{16}"), lineEdit_address_));
  lineEdit_data_ = new QLineEdit;
  lineEdit_data_->setObjectName("lineEdit_data");
  lineEdit_data_->setValidator(new QRegularExpressionValidator(QRegularExpression(valuePattern), lineEdit_data_));
  fields->addWidget(addressCaption_);
  fields->addWidget(lineEdit_address_, 1);
  fields->addWidget(valueCaption_);
  fields->addWidget(lineEdit_data_);
  layout->addLayout(fields);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(20);
  buttons->addStretch();
  pushButton_read_ = new QPushButton;
  pushButton_read_->setObjectName("pushButton_read");
  pushButton_write_ = new QPushButton;
  pushButton_write_->setObjectName("pushButton_write");
  // Null for the window without an extra button, which the loop skips. The list order gives the
  // order on screen, and the stretch added before it pushes the buttons to the right edge.
  extraButton_ = extraButton;
  for (QPushButton* b : {extraButton, pushButton_read_, pushButton_write_}) {
    if (!b) continue;
    b->setFixedWidth(75);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);
  // Child of the window itself and in no layout, so it can cover everything; resizeEvent gives it
  // its size.
  busy_ = makeBusyLabel(this);
  menu_ = std::make_unique<ToolLogMenu>(this, textEdit_, "cxs");
}

// Defined here, where ToolLog.h makes ToolLogMenu a complete type; the header only
// forward-declares it, and unique_ptr needs the full type to delete it.
RegisterToolWindow::~RegisterToolWindow() = default;

void RegisterToolWindow::appendLine(const QString& line) { textEdit_->append(line); }

QString RegisterToolWindow::translated(const char* text) const {
  // metaObject() is virtual, so the context is the class of the actual window, such as
  // ZunBoardRegisterDlg; tr() here would look in RegisterToolWindow's context.
  return QCoreApplication::translate(metaObject()->className(), text);
}

bool RegisterToolWindow::acceptRequest(bool deviceOpen, const char* notOpen, bool write) {
  // The first failing check wins: with the device closed and the address empty, only the notOpen
  // text appears. A read needs just the address, a write both fields.
  const char* refusal = !deviceOpen                                         ? notOpen
                        : lineEdit_address_->text().isEmpty() && !write     ? "The read address is null !"
                        : write && (lineEdit_address_->text().isEmpty() || lineEdit_data_->text().isEmpty())
                            ? "The write address or value is null !"
                            : nullptr;
  if (refusal) {
    toolInformation(translated(refusal));
    return false;
  }
  // Shown only once the request is accepted, so a refusal leaves no label behind;
  // slot_read_write_status hides it again.
  busy_->show();
  return true;
}

void RegisterToolWindow::logRequest(bool write) {
  const QString address = lineEdit_address_->text();
  appendLine(write ? choose("Write Address:%1 , Value:%2", "写入地址:%1,值:%2").arg(address, lineEdit_data_->text())
                   : choose("Read Address:%1", "读取地址:%1").arg(address));
}

void RegisterToolWindow::resizeEvent(QResizeEvent* event) {
  busy_->setGeometry(rect());
  QBaseWidget::resizeEvent(event);
}

// Right clicks on the log arrive here because ToolLogMenu switches off the log's own context menu.
void RegisterToolWindow::contextMenuEvent(QContextMenuEvent* event) { menu_->popup(event); }

// --- Camera registers ---------------------------------------------------------------

OperationRegisterDlg::OperationRegisterDlg(QWidget* parent)
    : RegisterToolWindow(parent, "[+-]?([0-9]*[.])?[0-9]+", nullptr), worker_(new RegisterThread(this)) {
  // The value pattern given to the base takes signed decimal text such as -12, 0.5 or .5, unlike
  // the board window's hex digits.
  contentWidget()->setMinimumSize(460, 140);
  // The connection is queued, so the slot runs in this window's thread from its event loop, after
  // the click handler has logged the request line, however quickly the worker answers.
  connect(worker_, &RegisterThread::signal_read_write_status, this, &OperationRegisterDlg::slot_read_write_status,
          Qt::QueuedConnection);
  connect(pushButton_read_, &QPushButton::clicked, this, &OperationRegisterDlg::slot_button_read_clicked);
  connect(pushButton_write_, &QPushButton::clicked, this, &OperationRegisterDlg::slot_button_write_clicked);
  connect(menu_->copy, &QAction::triggered, this, &OperationRegisterDlg::slot_action_copy);
  connect(menu_->clear, &QAction::triggered, this, &OperationRegisterDlg::slot_action_clear);
  connect(menu_->selectAll, &QAction::triggered, this, &OperationRegisterDlg::slot_action_selectAll);
  retranslateUi();
  adjustToContent();
}

// The worker is a child of this window and is deleted by the QObject destructor after this body;
// destroying a QThread that still runs aborts the program, so the run must end first.
OperationRegisterDlg::~OperationRegisterDlg() { worker_->wait(); }

void OperationRegisterDlg::retranslateUi() {
  contentWidget()->setWindowTitle(tr("Command"));
  setWindowTitle(contentWidget()->windowTitle());
  addressCaption_->setText(tr("Address(0x):"));
  valueCaption_->setText(tr("Value:"));
  pushButton_read_->setText(tr("Read"));
  pushButton_write_->setText(tr("Write"));
  menu_->retranslate(tr("Select All"), tr("Copy"), tr("Clear"));
  setTitle(windowTitle());
}

void OperationRegisterDlg::slot_button_read_clicked() {
  if (!acceptRequest(g_deviceOpen, QT_TR_NOOP("Please open the device !"), false)) return;
  worker_->startRead(lineEdit_address_->text());
  logRequest(false);
}

void OperationRegisterDlg::slot_button_write_clicked() {
  if (!acceptRequest(g_deviceOpen, QT_TR_NOOP("Please open the device !"), true)) return;
  worker_->startWrite(lineEdit_address_->text(), lineEdit_data_->text());
  logRequest(true);
}

void OperationRegisterDlg::slot_read_write_status(bool bRead, int pData) {
  busy_->hide();
  // The signal carries no status, so it is read from the worker here. Zero means success; a status
  // of 10 is logged as 0000000A.
  if (worker_->status != 0) {
    appendLine(QString::asprintf(LanguageType == 0 ? "错误代码:%08X" : "Error Code:%08X", static_cast<unsigned>(worker_->status)));
  } else if (!bRead) {
    appendLine(choose("Success", "成功"));
  } else {
    // Decimal, as the field's pattern expects, so a value read can be edited and written back.
    lineEdit_data_->setText(QString::number(pData));
    appendLine(QString::asprintf(LanguageType == 0 ? "读取值:%d" : "Read Value:%d", pData));
  }
}

void OperationRegisterDlg::slot_action_copy() { textEdit_->copy(); }
void OperationRegisterDlg::slot_action_clear() { textEdit_->clear(); }
void OperationRegisterDlg::slot_action_selectAll() { textEdit_->selectAll(); }

void OperationRegisterDlg::closeEvent(QCloseEvent* event) {
  // Blocks the window until a run in progress has finished; signal_close_widget goes out only
  // after that.
  worker_->wait();
  emit signal_close_widget();
  QBaseWidget::closeEvent(event);
}

// --- Board registers ----------------------------------------------------------------

ZunBoardRegisterDlg::ZunBoardRegisterDlg(QWidget* parent)
    : RegisterToolWindow(parent, "[a-fA-F0-9]{16}", new QPushButton),
      pushButtonCRCVerify_(extraButton_),
      worker_(new BoardRegisterThread(this)) {
  pushButtonCRCVerify_->setObjectName("pushButtonCRCVerify");
  connect(worker_, &BoardRegisterThread::signal_read_write_status, this, &ZunBoardRegisterDlg::slot_read_write_status,
          Qt::QueuedConnection);
  connect(worker_, &BoardRegisterThread::signalShowInfor, this, &ZunBoardRegisterDlg::slotShowInfor,
          Qt::QueuedConnection);
  connect(pushButton_read_, &QPushButton::clicked, this, &ZunBoardRegisterDlg::slot_button_read_clicked);
  connect(pushButton_write_, &QPushButton::clicked, this, &ZunBoardRegisterDlg::slot_button_write_clicked);
  connect(pushButtonCRCVerify_, &QPushButton::clicked, this, &ZunBoardRegisterDlg::slot_button_crc_verify);
  connect(menu_->copy, &QAction::triggered, this, &ZunBoardRegisterDlg::slot_action_copy);
  connect(menu_->clear, &QAction::triggered, this, &ZunBoardRegisterDlg::slot_action_clear);
  connect(menu_->selectAll, &QAction::triggered, this, &ZunBoardRegisterDlg::slot_action_selectAll);
  retranslateUi();
  adjustToContent();
}

ZunBoardRegisterDlg::~ZunBoardRegisterDlg() { worker_->stopAndWait(); }

void ZunBoardRegisterDlg::retranslateUi() {
  contentWidget()->setWindowTitle(tr("Board Command"));
  setWindowTitle(contentWidget()->windowTitle());
  addressCaption_->setText(tr("Address(0x):"));
  valueCaption_->setText(tr("Value(0x):"));
  pushButtonCRCVerify_->setText(tr("CRC Verify"));
  pushButton_read_->setText(tr("Read"));
  pushButton_write_->setText(tr("Write"));
  menu_->retranslate(tr("Select All"), tr("Copy"), tr("Clear"));
  setTitle(windowTitle());
}

// Evaluated anew for each request; a null grabber counts as not open.
static bool boardOpen() { return currentFrameGrabber && currentFrameGrabber->isOpen(); }

void ZunBoardRegisterDlg::slot_button_read_clicked() {
  if (!acceptRequest(boardOpen(), QT_TR_NOOP("Please open the board !"), false)) return;
  worker_->startRead(lineEdit_address_->text());
  logRequest(false);
}

void ZunBoardRegisterDlg::slot_button_write_clicked() {
  if (!acceptRequest(boardOpen(), QT_TR_NOOP("Please open the board !"), true)) return;
  worker_->startWrite(lineEdit_address_->text(), lineEdit_data_->text());
  logRequest(true);
}

void ZunBoardRegisterDlg::slot_button_crc_verify() {
  // No address or value is needed, so this skips acceptRequest and with it the busy label.
  if (!boardOpen()) return toolInformation(tr("Please open the board !"));
  if (currentFrameGrabber->kind() != 2) return toolInformation(tr("This card type is not a CXP acquisition card !"));
  // Keeps these buttons from starting a second request during the sweep. They come back only in
  // slot_read_write_status, so every sweep has to end with that signal.
  setButtonsEnabled(false);
  worker_->startCrcVerify();
}

void ZunBoardRegisterDlg::setButtonsEnabled(bool on) {
  for (QPushButton* b : {pushButton_read_, pushButton_write_, pushButtonCRCVerify_}) b->setEnabled(on);
}

void ZunBoardRegisterDlg::slot_read_write_status(int nOpeType, unsigned int pData) {
  busy_->hide();
  // Operation 2 is the CRC sweep, 1 a write, and other values count as a read. The sweep is tested
  // before the status, so its completion line appears whatever the status is.
  if (nOpeType == 2) {
    appendLine(choose("Crc verify completed", "Crc验证完成"));
  } else if (worker_->status != 1) {
    appendLine(QString::asprintf(LanguageType == 0 ? "错误码:%x" : "Error Code:%x", static_cast<unsigned>(worker_->status)));
  } else if (nOpeType == 1) {
    appendLine(choose("Success", "成功"));
  } else {
    // Hex without a prefix, as the field's pattern expects: 255 becomes ff.
    lineEdit_data_->setText(QString::number(pData, 16));
    appendLine(QString::asprintf(LanguageType == 0 ? "读取值:%x" : "Read Value:%x", pData));
  }
  // Needed after a CRC sweep; a read or write does not disable the buttons, so for them this
  // changes nothing.
  setButtonsEnabled(true);
}

void ZunBoardRegisterDlg::slotShowInfor(QString text) { appendLine(text); }
void ZunBoardRegisterDlg::slot_action_copy() { textEdit_->copy(); }
void ZunBoardRegisterDlg::slot_action_clear() { textEdit_->clear(); }
void ZunBoardRegisterDlg::slot_action_selectAll() { textEdit_->selectAll(); }

void ZunBoardRegisterDlg::closeEvent(QCloseEvent* event) {
  worker_->stopAndWait();
  emit signal_close_widget();
  QBaseWidget::closeEvent(event);
}
