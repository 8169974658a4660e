/*
 * Builds the about box with the program's title and version and, when it can be found, the version
 * of the camera library. That version comes in two steps: libraryFile asks the dynamic linker
 * which file the loaded library came from, and productVersion reads the numbers out of that file's
 * name. An empty result from either step hides the library line.
 */
#include "ViewerDialogs.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <dlfcn.h>
#include <vornc/vornc.h>

#include "ViewerSettings.h"

RoVadozoAboutDlg::RoVadozoAboutDlg(QWidget* parent) : QBaseDialog(parent) {
  QDialog* form = contentWidget();
  form->setObjectName(QStringLiteral("RoVadozoAboutDlg"));
  form->setFixedSize(400, 300);
  auto* column = new QVBoxLayout(form);
  column->addStretch();
  auto line = [&](const char* name, bool bold) {
    auto* l = new QLabel(form);
    l->setObjectName(QLatin1String(name));
    l->setFixedHeight(40);
    l->setAlignment(Qt::AlignCenter);
    QFont f = l->font();
    f.setBold(bold);
    l->setFont(f);
    column->addWidget(l);
    return l;
  };
  program_ = line("label_softaware", true);
  library_ = line("label_vornc", true);
  notice_ = line("label_notice", false);
  column->addStretch();
  auto* row = new QHBoxLayout;
  row->addStretch();
  ok_ = new QPushButton(tr("OK"), form);
  ok_->setObjectName(QStringLiteral("pushButton_ok"));
  ok_->setFixedWidth(75);
  row->addWidget(ok_);
  column->addLayout(row);
  notice_->setText(tr("Acquisition viewer for cameras and frame grabbers"));
  adjustToContent();
  connect(ok_, &QPushButton::clicked, this, &RoVadozoAboutDlg::slot_ok);
  const QString title = QStringLiteral("About ") + QString::fromLatin1(kApplicationTitle);
  setWindowTitle(title);
  setTitle(title);
  program_->setText(QString::fromLatin1(kApplicationTitle) + QString::fromLatin1(kVersionText));
  const QString version = productVersion(libraryFile());
  library_->setVisible(!version.isEmpty());
  library_->setText(QString::fromLatin1(kLibraryBrand) + QStringLiteral(" V") + version);
}

void RoVadozoAboutDlg::slot_ok() { accept(); }

QString RoVadozoAboutDlg::libraryFile() {
  // The Windows system folder's VornC.dll is, here, the camera library this
  // process has loaded.
  Dl_info info{};
  // dladdr returns 0 when no loaded object contains the address.
  if (dladdr(reinterpret_cast<void*>(&ZunManInitialize), &info) == 0 || !info.dli_fname) return {};
  // Symbolic links must be resolved, because a link named libVornC.so shows no version while its
  // target libVornC.so.3.1.0.12 does. The result is empty if the file no longer exists.
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath();
}

QString RoVadozoAboutDlg::productVersion(const QString& path) {
  // A shared library carries its product version in its file name: libVornC.so.3.1.0.12.
  if (path.isEmpty()) return {};
  // Four numbers must follow ".so." up to the end of the name, so libVornC.so.3 gives an empty
  // version.
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("\\.so\\.(\\d+)\\.(\\d+)\\.(\\d+)\\.(\\d+)$")).match(QFileInfo(path).fileName());
  if (!m.hasMatch()) return {};
  return QStringLiteral("%1.%2.%3.%4").arg(m.captured(1).toInt()).arg(m.captured(2).toInt()).arg(m.captured(3).toInt())
      .arg(m.captured(4).toInt());
}
