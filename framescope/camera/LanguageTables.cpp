/*
 * Fills four global tables from INI files below the install directory and answers caption and
 * value translations from them. Keys are upper-cased both on loading and on lookup, so case does
 * not matter, and a text without an entry comes back as it was given. The same happens for every
 * text until loadLanguageTables has run.
 */
#include "LanguageTables.h"

#include "InstallDirectory.h"

#include <QSettings>

#include <win32/system.h>

QHash<QString, QString> boardNameTable;
QHash<QString, QString> deviceNameTable;
QHash<QString, QString> boardValueTable;
QHash<QString, QString> deviceValueTable;

namespace {

// Every key of every named group, upper-cased; a later group wins.
void loadTable(const std::string& windowsPath, QHash<QString, QString>& table) {
  const QString path = QString::fromStdString(win32::HostPath(windowsPath));
  QSettings ini(path, QSettings::IniFormat);
  ini.setIniCodec("UTF-8");  // the files are UTF-8 text here
  for (const QString& group : ini.childGroups()) {
    ini.beginGroup(group);
    for (const QString& key : ini.allKeys()) table.insert(key.toUpper(), ini.value(key).toString());
    ini.endGroup();
  }
}

// The unit is cut from the key before the lookup and put back after it, so one entry serves all
// units: key "Gate(us)" whose caption contains "(us)" is looked up as "GATE", and "(us)" is added
// to the translation.
QString translateName(const QHash<QString, QString>& table, QString key, const QString& caption) {
  QString suffix;
  for (const char* unit : {"(ns)", "(us)", "(ms)"})
    if (caption.contains(QLatin1String(unit))) {
      suffix = QLatin1String(unit);
      break;
    }
  if (!suffix.isEmpty()) key.remove(suffix);
  const auto found = table.constFind(key.toUpper());
  return found != table.constEnd() ? *found + suffix : caption;
}

QString translateValue(const QHash<QString, QString>& table, const QString& text) {
  return table.value(text.toUpper(), text);
}

}  // namespace

// Loading replaces equal keys but clears nothing, so a second call keeps entries no longer in the
// files.
void loadLanguageTables() {
  const std::string base = installDirectory("SOFTWARE\\MOLB\\VornLibrary") + "\\bin\\";
  loadTable(base + "Language\\Board.ini", boardNameTable);
  loadTable(base + "Language\\Device.ini", deviceNameTable);
  loadTable(base + "Language\\BoardValue.ini", boardValueTable);
  loadTable(base + "Language\\DeviceValue.ini", deviceValueTable);
}

QString translateBoardName(const QString& key, const QString& caption) { return translateName(boardNameTable, key, caption); }
QString translateDeviceName(const QString& key, const QString& caption) { return translateName(deviceNameTable, key, caption); }
QString translateBoardValue(const QString& text) { return translateValue(boardValueTable, text); }
QString translateDeviceValue(const QString& text) { return translateValue(deviceValueTable, text); }
