// The record in which a camera feature or a board parameter travels from
// the worker threads to the property browser, and the reads and writes of
// camera features through the camera library.
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vornc/vornc.h>

class ZunBoardParam;

// Editor kinds.
enum ZunEditorKind : int32_t {
  kEditorLabel = 0, kEditorLineEdit = 1, kEditorCheckBox = 2, kEditorComboBox = 3, kEditorComboBoxButton = 4,
  kEditorSpinBox = 5, kEditorSpinBoxLong = 6, kEditorDoubleSpinBox = 7, kEditorIpAddr = 8, kEditorMacAddr = 9,
  kEditorPushButton = 10
};

struct ZunFeatureStruct {
  int32_t type = 0;
  QString category;
  QString name;
  QString displayName;
  QString paramName;
  bool accessMode = false;
  QVariant value;
  QVariant minimum;
  QVariant maximum;
  QVariant increment;
  QVariant precision;
  bool hasMinimum = false;
  bool hasMaximum = false;
  bool hasIncrement = false;
  bool hasPrecision = false;
  QStringList entries;
  int32_t accessCode = 0;
  int32_t visibility = 0;
};
Q_DECLARE_METATYPE(ZunFeatureStruct)

// The text buffer of one thread's camera library text calls.
struct ZunTextBuffer {
  char text[256] = {};
  uint32_t size = 256;
  // Resets the in-out size to the capacity before a call.
  char* reset() {
    size = sizeof text;
    return text;
  }
};

int registerFeatureStructMetaType();
void setFeatureStructVariant(QVariant& variant, const ZunFeatureStruct& record);

// Readers of a camera feature into a record, one per library kind; each ends
// with the access step.
void readFeatureAccess(ZUN_FEATURE feature, ZunFeatureStruct& record);
void readFeatureInt32(ZUN_FEATURE feature, ZunFeatureStruct& record);
void readFeatureInt64(ZUN_FEATURE feature, ZunFeatureStruct& record);
void readFeatureDouble(ZUN_FEATURE feature, ZunFeatureStruct& record);
void readFeatureBool(ZUN_FEATURE feature, ZunFeatureStruct& record);
void readFeatureEnum(ZUN_FEATURE feature, ZunFeatureStruct& record, ZunTextBuffer& buffer);
void readFeatureString(ZUN_FEATURE feature, ZunFeatureStruct& record, ZunTextBuffer& buffer);
void readFeatureCommand(ZUN_FEATURE feature, ZunFeatureStruct& record);
void readFeatureIpAddress(ZUN_FEATURE feature, ZunFeatureStruct& record);
void readFeatureMacAddress(ZUN_FEATURE feature, ZunFeatureStruct& record);

// A fresh record of a camera feature of library kind 1 to 9 (false for any
// other kind). `whiteBalance`, given while the open camera is of the
// white-balance model, takes the access of "WhiteBalanceRedGain".
bool buildFeatureRecord(ZUN_FEATURE feature, int32_t kind, const QString& name, const QString& displayName,
                        const QString& category, ZunTextBuffer& buffer, ZunFeatureStruct& record,
                        bool* whiteBalance = nullptr);

// A board parameter into a record; kinds outside 0 to 6 leave it untouched.
void boardParamToFeature(const ZunBoardParam* param, ZunFeatureStruct& record);

// Writes a value by the feature's kind; the library's status.
ZUN_STATUS setFeatureValue(ZUN_FEATURE feature, const QByteArray& name, const QVariant& value);
ZUN_STATUS setFeatureCommand(ZUN_FEATURE feature, const QByteArray& name);
ZUN_STATUS setFeatureFromString(ZUN_FEATURE feature, const QByteArray& name, const QByteArray& text);
ZUN_STATUS setFeatureBool(ZUN_FEATURE feature, const QByteArray& name, bool value);
ZUN_STATUS setFeatureDouble(ZUN_FEATURE feature, const QByteArray& name, double value);
ZUN_STATUS setFeatureInt32(ZUN_FEATURE feature, const QByteArray& name, int32_t value);
ZUN_STATUS setFeatureInt64(ZUN_FEATURE feature, const QByteArray& name, int64_t value);
bool isFeatureWritable(ZUN_FEATURE feature, int32_t* accessCode);

uint32_t ipTextToValue(const QString& text);
QString ipValueToText(int64_t value);
QString macValueToText(int64_t value);
uint64_t macTextToValue(const QString& text);
