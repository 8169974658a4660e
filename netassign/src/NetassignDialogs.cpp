/*
 * Builds two dialogs in code on top of QBaseDialog. Each constructor fills the form from
 * contentWidget() with named children and layouts, calls adjustToContent() once the form has its
 * fixed size, and then connects the widgets' signals to its slots. For the force dialog, setInfo()
 * puts in the message and the proposed address, and OK copies the editor's text back before the
 * dialog closes. The about box keeps no data of its own and passes a clicked link on to the
 * desktop.
 */
#include "NetassignDialogs.h"

#include "MolbIpAdder.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// QLabel shows the text between the tags, but passes the href to linkActivated.
constexpr char kMakerLink[] = "<a href=\"https://www.molb.example\">www.molb.example</a>";

// A height of 0 fixes the width alone and leaves the height to the style, as the about box does
// with 75 and 0. The parent owns the button.
QPushButton* fixedButton(const char* name, const char* text, QWidget* parent, int width, int height) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  if (height > 0)
    b->setFixedSize(width, height);
  else
    b->setFixedWidth(width);
  return b;
}

// Only the height is fixed, so the layout still chooses the width and the text stays in the middle
// of it.
QLabel* centredLabel(const char* name, const QString& text, QWidget* parent, int height) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setFixedHeight(height);
  l->setAlignment(Qt::AlignCenter);
  return l;
}
}  // namespace

ZunForceIpDlg::ZunForceIpDlg(QWidget* parent) : QBaseDialog(parent) {
  QDialog* form = contentWidget();
  form->setObjectName("ZunForceIpDlg");
  form->setWindowTitle("Information");
  form->setFixedSize(350, 270);
  QFont font("微软雅黑");
  font.setWeight(QFont::Normal);
  form->setFont(font);

  auto* column = new QVBoxLayout(form);
  column->setObjectName("verticalLayout");
  column->setSpacing(20);
  column->setContentsMargins(20, 20, 20, 20);
  message_label_ = new QLabel("Camera IP and Host NIC IP in not subnet !", form);
  message_label_->setObjectName("label_strInfor");
  message_label_->setFixedHeight(25);
  column->addWidget(message_label_);

  auto* row = new QHBoxLayout;
  row->setObjectName("horizontalLayout");
  row->setSpacing(0);
  auto* label = new QLabel("Force to IP:", form);
  label->setObjectName("label_ip");
  label->setFixedSize(80, 25);
  editor_ = new MolbIpAdder(form);
  editor_->setObjectName("widget_ipAddress");
  row->addWidget(label);
  row->addWidget(editor_);
  column->addLayout(row);
  // The hint of 336 is more than the form's 270, but an Expanding spacer may also shrink: it takes
  // the height the rows leave and keeps the buttons at the bottom.
  column->addItem(new QSpacerItem(20, 336, QSizePolicy::Minimum, QSizePolicy::Expanding));

  auto* buttons = new QHBoxLayout;
  buttons->setObjectName("horizontalLayout_2");
  buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  ok_ = fixedButton("pushButton_ok", "Ok", form, 75, 25);
  cancel_ = fixedButton("pushButton_cancel", "Cancel", form, 75, 25);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  column->addLayout(buttons);

  adjustToContent();
  // message_ is still empty here, so this clears the text given above and the label stays blank
  // until setInfo().
  message_label_->setText(message_);
  connect(ok_, &QPushButton::clicked, this, &ZunForceIpDlg::slot_pushbutton_ok);
  connect(cancel_, &QPushButton::clicked, this, &ZunForceIpDlg::slot_pushbutton_cancel);
  // Part of the editor stays usable when the page opens this dialog: the page test finds the first
  // three octets locked and the last one open.
  editor_->setEnabled(false);
  setIcon(QPixmap(":/Image/Framescope"));
}

ZunForceIpDlg::~ZunForceIpDlg() = default;

// Both values are kept as well as shown, so address() already returns the proposal before a button
// is pressed.
void ZunForceIpDlg::setInfo(const QString& message, const QString& address) {
  message_ = message;
  address_ = address;
  message_label_->setText(message);
  editor_->setText(address);
}

// The text is read before accept() so that address() is current when the caller sees the result.
// It is not checked here: with the last octet cleared it is "192.168.1.".
void ZunForceIpDlg::slot_pushbutton_ok() {
  address_ = editor_->text();
  accept();
}

// address_ keeps the value from setInfo(), so a caller has to tell a cancel by the dialog's result
// and not by the address.
void ZunForceIpDlg::slot_pushbutton_cancel() { reject(); }

RoVadozoAboutDlg::RoVadozoAboutDlg(QWidget* parent) : QBaseDialog(parent) {
  QDialog* form = contentWidget();
  form->setObjectName("RoVadozoAboutDlg");
  form->setWindowTitle("About Netassign");
  form->setFixedSize(340, 300);

  auto* column = new QVBoxLayout(form);
  column->setObjectName("verticalLayout_3");
  auto* row = new QHBoxLayout;
  row->setObjectName("horizontalLayout");
  auto* pictureColumn = new QVBoxLayout;
  pictureColumn->setObjectName("verticalLayout_2");
  auto* picture = new QLabel(form);
  picture->setObjectName("labelImage");
  picture->setFixedSize(80, 80);
  // The picture is stretched to the 80 by 80 label whatever its own size or proportions.
  picture->setScaledContents(true);
  picture->setAlignment(Qt::AlignCenter);
  pictureColumn->addStretch();
  pictureColumn->addWidget(picture);
  pictureColumn->addStretch();
  auto* textColumn = new QVBoxLayout;
  textColumn->setObjectName("verticalLayout");
  textColumn->addStretch();
  textColumn->addWidget(centredLabel("label_2", "Netassign V1.10", form, 40));
  textColumn->addWidget(centredLabel("label_4", "Copyright (C) MOLB", form, 40));
  link_ = centredLabel("label_url", kMakerLink, form, 40);
  // Rich text is set outright, so the anchor does not depend on QLabel's guess at the format.
  link_->setTextFormat(Qt::RichText);
  textColumn->addWidget(link_);
  textColumn->addStretch();
  row->addStretch();
  row->addLayout(pictureColumn);
  row->addStretch();
  row->addLayout(textColumn);
  column->addLayout(row);

  auto* buttons = new QHBoxLayout;
  buttons->setObjectName("horizontalLayout_2");
  buttons->addStretch();
  ok_ = fixedButton("pushButton_ok", "OK", form, 75, 0);
  buttons->addWidget(ok_);
  column->addLayout(buttons);

  adjustToContent();
  connect(ok_, &QPushButton::clicked, this, &RoVadozoAboutDlg::slot_ok);
  // QLabel emits linkActivated only while openExternalLinks is off, which is its default.
  connect(link_, &QLabel::linkActivated, this, &RoVadozoAboutDlg::slot_linkActivated);
  setIcon(QPixmap(":/Image/Framescope"));
  picture->setPixmap(QPixmap(":/Image/IpLogo"));
  link_->setText(kMakerLink);
}

RoVadozoAboutDlg::~RoVadozoAboutDlg() = default;

void RoVadozoAboutDlg::slot_linkActivated(const QString& strlink) { QDesktopServices::openUrl(QUrl(strlink)); }

void RoVadozoAboutDlg::slot_ok() { accept(); }
