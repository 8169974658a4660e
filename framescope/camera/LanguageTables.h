// The translation tables of feature and board parameter captions and
// enumeration texts for the Chinese interface, read from the camera
// library's language files.
#pragma once

#include <QHash>
#include <QString>

extern QHash<QString, QString> boardNameTable;
extern QHash<QString, QString> deviceNameTable;
extern QHash<QString, QString> boardValueTable;
extern QHash<QString, QString> deviceValueTable;

void loadLanguageTables();
QString translateBoardName(const QString& key, const QString& caption);
QString translateDeviceName(const QString& key, const QString& caption);
QString translateBoardValue(const QString& text);
QString translateDeviceValue(const QString& text);
