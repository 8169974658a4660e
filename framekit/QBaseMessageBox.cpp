/*
 * Builds a modal box with a picture, a text and two buttons, and reports which button ended it.
 * The static functions differ only in the picture kind and meet in run(), which fills a fresh box,
 * blocks in exec() and reads the stored result. The button slots store that result before they end
 * the dialog; any other ending leaves its initial value, No.
 */
#include "QBaseMessageBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

// The message pictures are the kit's own resources.
static void initKitResources() { Q_INIT_RESOURCE(framekit); }

namespace {
// Kind 3 shares the error picture, and unlisted values such as 7 fall back to the information
// picture.
const char* pictureOf(int kind) {
  switch (kind) {
    case QBaseMessageBox::Warning: return ":/Resource/Warning";
    case QBaseMessageBox::Error:
    case 3: return ":/Resource/Error";
    default: return ":/Resource/Information";
  }
}
}  // namespace

QBaseMessageBox::QBaseMessageBox(QWidget* parent)
    : QBaseDialog(parent),
      box_(new QVBoxLayout),
      messageRow_(new QHBoxLayout),
      buttonRow_(new QHBoxLayout),
      picture_(new QLabel),
      text_(new QLabel),
      spacer_(new QSpacerItem(20, 40, QSizePolicy::Expanding, QSizePolicy::Minimum)),
      yes_(new QPushButton(QStringLiteral("Yes"))),
      no_(new QPushButton(QStringLiteral("No"))) {
  // This has to run before a picture is loaded: resources in a static library are not registered
  // unless the program asks for them.
  initKitResources();
  picture_->setFixedSize(32, 32);
  for (QPushButton* b : {yes_, no_}) b->setFixedSize(75, 25);
  messageRow_->addWidget(picture_);
  messageRow_->addWidget(text_);
  messageRow_->setContentsMargins(10, 10, 10, 10);
  messageRow_->setSpacing(10);
  // The expanding spacer takes the spare width and pushes the buttons to the right.
  buttonRow_->addItem(spacer_);
  buttonRow_->addWidget(yes_);
  buttonRow_->addWidget(no_);
  buttonRow_->setContentsMargins(10, 10, 10, 10);
  buttonRow_->setSpacing(20);
  box_->addLayout(messageRow_);
  box_->addLayout(buttonRow_);
  // Setting the layout gives the content widget ownership of the labels, the buttons and the
  // nested layouts.
  contentWidget()->setLayout(box_);
  setResizable(false);
  connect(yes_, &QPushButton::clicked, this, &QBaseMessageBox::slotBtnYes);
  connect(no_, &QPushButton::clicked, this, &QBaseMessageBox::slotBtnNo);
}

QBaseMessageBox::~QBaseMessageBox() = default;

// May be called again on the same box, since text, picture, title and default flags are all
// replaced.
void QBaseMessageBox::setMessage(int kind, const QString& title, const QString& text, int buttons,
                                 int defaultButton) {
  const QPixmap picture(pictureOf(kind));
  // A picture that failed to load is passed on as it is, leaving the label empty.
  picture_->setPixmap(picture.isNull() ? picture
                                       : picture.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::FastTransformation));
  text_->setText(text);
  setTitle(title);
  switch (buttons) {
    case NoButton: yes_->hide(), no_->hide(); break;
    case YesOnly: yes_->show(), no_->hide(); break;
    case NoOnly: yes_->hide(), no_->show(); break;
    case YesAndNo: yes_->show(), no_->show(); break;
    // An unknown button set changes nothing, so on a new box both buttons stay visible.
    default: break;
  }
  yes_->setDefault(defaultButton == Yes);
  no_->setDefault(defaultButton == No);
  // Enter presses the default button, not the one that happens to hold the focus.
  if (defaultButton == Yes) yes_->setFocus();
  if (defaultButton == No) no_->setFocus();
}

void QBaseMessageBox::slotBtnYes() {
  // Stored first, because accept() ends the loop in exec() and the caller then reads the result.
  result_ = Yes;
  accept();
}

void QBaseMessageBox::slotBtnNo() {
  result_ = No;
  reject();
}

int QBaseMessageBox::run(int kind, QWidget* parent, const QString& title, const QString& text, int buttons,
                         int defaultButton) {
  QBaseMessageBox box(parent);
  box.setMessage(kind, title, text, buttons, defaultButton);
  box.exec();
  // The return value of exec() is ignored; it would be Qt's accepted or rejected code, not 512 or
  // 1024.
  return box.result();
}

int QBaseMessageBox::information(QWidget* parent, const QString& title, const QString& text, int buttons,
                                 int defaultButton) {
  return run(Information, parent, title, text, buttons, defaultButton);
}

int QBaseMessageBox::warning(QWidget* parent, const QString& title, const QString& text, int buttons,
                             int defaultButton) {
  return run(Warning, parent, title, text, buttons, defaultButton);
}

int QBaseMessageBox::critical(QWidget* parent, const QString& title, const QString& text, int buttons,
                              int defaultButton) {
  return run(Error, parent, title, text, buttons, defaultButton);
}
