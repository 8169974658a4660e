/*
 * Turns camera features and board parameters into records for the property browser and writes
 * edited camera values back. buildFeatureRecord clears the record, picks the editor from the
 * library kind and calls the matching reader, which stores the value and finishes with
 * readFeatureAccess. boardParamToFeature fills the same kind of record from a board parameter.
 * setFeatureValue goes the other way, asking the library for the kind and converting the QVariant
 * to it. IP and MAC addresses are text in records and integers in the library, with the converters
 * at the end between them.
 */
#include "ZunFeatureStruct.h"

#include <QRegularExpression>
#include <atomic>

#include "BoardLibrary.h"
#include "ZunBoardParam.h"
#include "ZunFrameGrabber.h"

int registerFeatureStructMetaType() {
  // The static initialiser registers the type once, even if several threads arrive together; later
  // calls just return the id.
  static const int id = qRegisterMetaType<ZunFeatureStruct>("ZunFeatureStruct");
  return id;
}

void setFeatureStructVariant(QVariant& variant, const ZunFeatureStruct& record) {
  registerFeatureStructMetaType();
  variant.setValue(record);
}

void readFeatureAccess(ZUN_FEATURE f, ZunFeatureStruct& r) {
  // accessMode means "can be written now", so write-only counts and read-only does not. It is
  // cleared first, so a failed query leaves the feature not editable while accessCode keeps what
  // it held.
  r.accessMode = false;
  int32_t code = 0;
  if (ZunFeatureGetAccessMode(f, &code) == 0) {
    r.accessCode = code;
    r.accessMode = code == ZUN_ACCESS_RW || code == ZUN_ACCESS_WO;
  }
  int32_t visibility = 0;
  r.visibility = ZunFeatureGetVisibility(f, &visibility) == 0 ? visibility : 0;
}

namespace {

// Value and limits of a numeric feature: each limit call that fails clears
// its flag and leaves the field as it was.
// Stored as V (qint64 for the 64-bit readers).
template <typename T, typename V = T>
void readNumber(ZUN_FEATURE f, ZunFeatureStruct& r, ZUN_STATUS (*value)(ZUN_FEATURE, T*),
                ZUN_STATUS (*max)(ZUN_FEATURE, T*), ZUN_STATUS (*min)(ZUN_FEATURE, T*),
                ZUN_STATUS (*inc)(ZUN_FEATURE, T*)) {
  r.hasMinimum = r.hasMaximum = r.hasIncrement = true;
  // One variable serves all four calls; it is stored only after a status of 0, so a failed call
  // cannot pass on the number of the one before.
  T v{};
  // The cast to V fixes the type held in the QVariant: where int64_t is long, it differs from
  // qint64, which is long long, and would be stored as another type.
  auto as = [](T x) { return QVariant::fromValue(static_cast<V>(x)); };
  if (value(f, &v) == 0) r.value = as(v);
  if (max(f, &v) == 0) r.maximum = as(v); else r.hasMaximum = false;
  if (min(f, &v) == 0) r.minimum = as(v); else r.hasMinimum = false;
  if (inc(f, &v) == 0) r.increment = as(v); else r.hasIncrement = false;
}

// The counterpart of toLatin1() in setFeatureValue, so text that is read and written back keeps
// its bytes.
QString latin1(const char* text) { return QString::fromLatin1(text); }

}  // namespace

void readFeatureInt32(ZUN_FEATURE f, ZunFeatureStruct& r) {
  readNumber<int32_t>(f, r, ZunFeatureGetInt32, ZunFeatureGetInt32Max, ZunFeatureGetInt32Min, ZunFeatureGetInt32Inc);
  readFeatureAccess(f, r);
}

void readFeatureInt64(ZUN_FEATURE f, ZunFeatureStruct& r) {
  readNumber<int64_t, qint64>(f, r, ZunFeatureGetInt64, ZunFeatureGetInt64Max, ZunFeatureGetInt64Min,
                              ZunFeatureGetInt64Inc);
  readFeatureAccess(f, r);
}

void readFeatureDouble(ZUN_FEATURE f, ZunFeatureStruct& r) {
  // Set ahead like the limit flags in readNumber and cleared below if the library gives no
  // precision.
  r.hasPrecision = true;
  readNumber<double>(f, r, ZunFeatureGetDouble, ZunFeatureGetDoubleMax, ZunFeatureGetDoubleMin, ZunFeatureGetDoubleInc);
  int64_t precision = 0;
  if (ZunFeatureGetDoublePrecision(f, &precision) == 0)
    r.precision = QVariant::fromValue<qint64>(precision);
  else
    r.hasPrecision = false;
  readFeatureAccess(f, r);
}

void readFeatureBool(ZUN_FEATURE f, ZunFeatureStruct& r) {
  uint8_t value = 0;
  ZunFeatureGetBool(f, &value);
  r.value = value != 0;
  readFeatureAccess(f, r);
}

void readFeatureEnum(ZUN_FEATURE f, ZunFeatureStruct& r, ZunTextBuffer& b) {
  uint32_t count = 0;
  if (ZunFeatureGetEnumCount(f, &count) == 0) {
    // reset() is needed before each call because the size is in-out; it has finished by the time
    // the library is entered, so &b.size then points at 256. An entry whose text fails is skipped,
    // so positions in entries may differ from library indexes; the current value is therefore kept
    // as text, not as an index.
    for (uint32_t i = 0; i < count; ++i)
      if (ZunFeatureGetEnumString(f, i, b.reset(), &b.size) == 0) r.entries << latin1(b.text);
    if (ZunFeatureToString(f, b.reset(), &b.size) == 0) r.value = latin1(b.text);
  }
  readFeatureAccess(f, r);
}

void readFeatureString(ZUN_FEATURE f, ZunFeatureStruct& r, ZunTextBuffer& b) {
  if (ZunFeatureToString(f, b.reset(), &b.size) == 0) r.value = latin1(b.text);
  readFeatureAccess(f, r);
}

void readFeatureCommand(ZUN_FEATURE f, ZunFeatureStruct& r) {
  r.value = QStringLiteral("Exec");
  readFeatureAccess(f, r);
}

void readFeatureIpAddress(ZUN_FEATURE f, ZunFeatureStruct& r) {
  int64_t v = 0;
  // The address is read as an integer and formatted here; if the read fails, value stays an
  // invalid QVariant.
  if (ZunFeatureGetInt64(f, &v) == 0) r.value = ipValueToText(v);
  readFeatureAccess(f, r);
}

void readFeatureMacAddress(ZUN_FEATURE f, ZunFeatureStruct& r) {
  int64_t v = 0;
  if (ZunFeatureGetInt64(f, &v) == 0) r.value = macValueToText(v);
  readFeatureAccess(f, r);
}

bool buildFeatureRecord(ZUN_FEATURE f, int32_t kind, const QString& name, const QString& displayName,
                        const QString& category, ZunTextBuffer& buffer, ZunFeatureStruct& r, bool* whiteBalance) {
  // Starting from an empty record matters because the readers leave fields alone when a call fails
  // and append to entries. For an unknown kind the names are already filled in and type is 0,
  // which is also kEditorLabel, so callers must go by the return value.
  r = ZunFeatureStruct{};
  r.category = category;
  r.name = name;
  r.displayName = displayName;
  switch (kind) {
    case ZUN_FEATURE_INT32: r.type = kEditorSpinBox; readFeatureInt32(f, r); break;
    case ZUN_FEATURE_FLOAT:
    case ZUN_FEATURE_DOUBLE: r.type = kEditorDoubleSpinBox; readFeatureDouble(f, r); break;
    case ZUN_FEATURE_BOOL: r.type = kEditorCheckBox; readFeatureBool(f, r); break;
    case ZUN_FEATURE_ENUM: r.type = kEditorComboBox; readFeatureEnum(f, r, buffer); break;
    case ZUN_FEATURE_STRING: r.type = kEditorLineEdit; readFeatureString(f, r, buffer); break;
    case ZUN_FEATURE_COMMAND: r.type = kEditorPushButton; readFeatureCommand(f, r); break;
    case ZUN_FEATURE_REGISTER: r.type = kEditorLabel; readFeatureCommand(f, r); break;
    case ZUN_FEATURE_INT64: {
      int32_t representation = 0;
      // If the representation cannot be read, the feature is treated as a plain 64-bit number.
      const bool known = ZunFeatureGetRepresentation(f, &representation) == 0;
      if (known && representation == ZUN_REPR_IPV4) {
        r.type = kEditorIpAddr;
        readFeatureIpAddress(f, r);
      } else if (known && representation == ZUN_REPR_MAC) {
        r.type = kEditorMacAddr;
        readFeatureMacAddress(f, r);
      } else {
        r.type = kEditorSpinBoxLong;
        readFeatureInt64(f, r);
        // Reached only for a plain 64-bit feature; in every other case *whiteBalance keeps the
        // caller's value.
        if (whiteBalance && name == QLatin1String("WhiteBalanceRedGain")) *whiteBalance = r.accessMode;
      }
      break;
    }
    default: return false;
  }
  return true;
}

void boardParamToFeature(const ZunBoardParam* p, ZunFeatureStruct& r) {
  // A null parameter also leaves the record untouched. Unlike buildFeatureRecord, nothing is
  // cleared here, so pass a fresh record: entries are appended, and the enum case indexes them
  // from 0.
  if (!p || p->type() < 0 || p->type() > kParamText) return;
  r.category = QString::fromUtf8(p->category());
  // The display name fills both name fields; the parameter's own name goes to paramName, which
  // camera records leave empty.
  r.name = r.displayName = QString::fromUtf8(p->displayName());
  r.paramName = QString::fromUtf8(p->name());
  r.accessMode = p->accessMode() != 0;
  r.visibility = p->visibility();
  // Starts from the stored value; the board is asked only for parameters marked readBack and only
  // while a grabber exists.
  int live = p->value;
  if (p->readBack && currentFrameGrabber) BoardLibrary::GetInfo(currentFrameGrabber->handle(), static_cast<unsigned>(p->id()), &live);
  switch (p->type()) {
    case kParamInteger:
    case kParamInteger2:
      // These two ids get the double editor, though the value stored below is still an int.
      r.type = p->id() == 0x30000007 || p->id() == 0x30000008 ? kEditorDoubleSpinBox : kEditorSpinBox;
      r.hasMaximum = p->hasMaximum();
      r.hasMinimum = p->hasMinimum();
      r.hasIncrement = true;
      r.maximum = p->maximum();
      r.minimum = p->minimum();
      r.increment = p->increment();
      r.value = live;
      break;
    case kParamBool: r.type = kEditorCheckBox; r.value = live != 0; break;
    case kParamEnum:
    case kParamEnumButton: {
      r.type = p->type() == kParamEnum ? kEditorComboBox : kEditorComboBoxButton;
      const std::vector<std::string> items = p->items();
      for (const std::string& item : items) r.entries << QString::fromUtf8(item.c_str());
      // An index outside the list leaves value unset; the check for negatives must come before the
      // cast to size_t, which would turn -1 into a huge number.
      if (live >= 0 && static_cast<size_t>(live) < items.size()) r.value = r.entries[live];
      break;
    }
    case kParamCommand: r.type = kEditorPushButton; r.value = QStringLiteral("Exec"); break;
    case kParamText: {
      r.type = kEditorLineEdit;
      // Text parameters are built from the stored value, not from live. As unsigned, the shifts
      // bring in zeros rather than copies of the sign bit.
      const uint32_t v = static_cast<uint32_t>(p->value);
      QString text;
      if (p->id() == static_cast<int32_t>(VRN_FPGA_VERSION)) {
        // One byte for each part, the top byte unused: 0x00010203 gives "1.2.3".
        text = QString::asprintf("%u.%u.%u", (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
      } else if (p->id() == static_cast<int32_t>(VRN_FPGA_SERIAL_NUMBER)) {
        // Decimal form, used unless the board supplies a second word: 0x01020304 gives
        // "FG01020772", as the low 16 bits, 0x0304, are 772.
        text = QString::asprintf("FG%02d%02d%04d", (v >> 24) & 0xFF, (v >> 16) & 0xFF, v & 0xFFFF);
        int high = -1;
        // This call reports success with 1, whereas the camera library uses 0. A word of -1, also
        // the start value, keeps the decimal form. Otherwise the two words are eight characters,
        // high byte first: a second word of 0x41424344 puts "ABCD" right after "FG".
        if (currentFrameGrabber && BoardLibrary::GetInfo(currentFrameGrabber->handle(), 0x20000019u, &high) == 1 &&
            high != -1) {
          const uint32_t w = static_cast<uint32_t>(high);
          text = QString::asprintf("FG%c%c%c%c%c%c%c%c", char(w >> 24), char(w >> 16), char(w >> 8), char(w),
                                   char(v >> 24), char(v >> 16), char(v >> 8), char(v));
        }
      }
      r.value = text;
      break;
    }
    default: break;
  }
}

// The setters take the feature's name but do not use it; the handle alone selects the feature.
ZUN_STATUS setFeatureCommand(ZUN_FEATURE f, const QByteArray&) { return ZunFeatureExecuteCommand(f); }
ZUN_STATUS setFeatureFromString(ZUN_FEATURE f, const QByteArray&, const QByteArray& text) {
  return ZunFeatureFromString(f, text.constData());
}
ZUN_STATUS setFeatureBool(ZUN_FEATURE f, const QByteArray&, bool value) { return ZunFeatureSetBool(f, value ? 1 : 0); }
ZUN_STATUS setFeatureDouble(ZUN_FEATURE f, const QByteArray&, double value) { return ZunFeatureSetDouble(f, value); }
ZUN_STATUS setFeatureInt32(ZUN_FEATURE f, const QByteArray&, int32_t value) { return ZunFeatureSetInt32(f, value); }
ZUN_STATUS setFeatureInt64(ZUN_FEATURE f, const QByteArray&, int64_t value) { return ZunFeatureSetInt64(f, value); }

ZUN_STATUS setFeatureValue(ZUN_FEATURE f, const QByteArray& name, const QVariant& value) {
  int32_t kind = 0;
  // The kind comes from the library, not from the editor, so the conversion fits what the feature
  // accepts; if it cannot be read, that status is returned and nothing is written.
  if (const ZUN_STATUS s = ZunFeatureGetType(f, &kind); s != 0) return s;
  switch (kind) {
    case ZUN_FEATURE_INT32: return setFeatureInt32(f, name, value.toInt());
    case ZUN_FEATURE_INT64: {
      int32_t representation = 0;
      const bool known = ZunFeatureGetRepresentation(f, &representation) == 0;
      // The representation is tested as in buildFeatureRecord, so the text an address editor shows
      // is parsed back by the matching converter.
      if (known && representation == ZUN_REPR_IPV4) return setFeatureInt64(f, name, ipTextToValue(value.toString()));
      if (known && representation == ZUN_REPR_MAC)
        return setFeatureInt64(f, name, static_cast<int64_t>(macTextToValue(value.toString())));
      return setFeatureInt64(f, name, value.toLongLong());
    }
    case ZUN_FEATURE_FLOAT:
    case ZUN_FEATURE_DOUBLE: return setFeatureDouble(f, name, value.toDouble());
    case ZUN_FEATURE_BOOL: return setFeatureBool(f, name, value.toBool());
    case ZUN_FEATURE_ENUM:
    case ZUN_FEATURE_STRING: return setFeatureFromString(f, name, value.toString().toLatin1());
    case ZUN_FEATURE_COMMAND: return setFeatureCommand(f, name);
    default: return 0;
  }
}

bool isFeatureWritable(ZUN_FEATURE f, int32_t* accessCode) {
  int32_t code = 0;
  // On failure accessCode is left unwritten; the caller may pass null when only the answer
  // matters.
  if (ZunFeatureGetAccessMode(f, &code) != 0) return false;
  if (accessCode) *accessCode = code;
  return code == ZUN_ACCESS_RW || code == ZUN_ACCESS_WO;
}

uint32_t ipTextToValue(const QString& text) {
  static const QRegularExpression pattern(
      QStringLiteral("^((2[0-4]\\d|25[0-5]|[01]?\\d\\d?)\\.){3}(2[0-4]\\d|25[0-5]|[01]?\\d\\d?)$"));
  if (!pattern.match(text).hasMatch()) return 0;
  uint32_t value = 0;
  for (const QString& part : text.split(QLatin1Char('.'))) value = (value << 8) | part.toUInt();
  return value;
}

QString ipValueToText(int64_t v) {
  // Only the low 32 bits count, so a sign-extended address prints the same. The int casts are
  // needed because %d reads an int from the variable arguments.
  return QString::asprintf("%d.%d.%d.%d", int((v >> 24) & 0xFF), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF),
                           int(v & 0xFF));
}

QString macValueToText(int64_t v) {
  // Prints the low 48 bits, highest byte first, in the hyphenated form macTextToValue accepts:
  // 0x001122334455 gives "00-11-22-33-44-55".
  return QString::asprintf("%02X-%02X-%02X-%02X-%02X-%02X", int((v >> 40) & 0xFF), int((v >> 32) & 0xFF),
                           int((v >> 24) & 0xFF), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF));
}

uint64_t macTextToValue(const QString& text) {
  // Needs six pairs of hex digits joined by hyphens; colons do not match and give 0. Six bytes
  // fill 48 bits at most, so the cast to int64_t in setFeatureValue cannot turn negative.
  static const QRegularExpression pattern(QStringLiteral(
      "^([0-9A-Fa-f]{2}-[0-9A-Fa-f]{2}-[0-9A-Fa-f]{2}-[0-9A-Fa-f]{2}-[0-9A-Fa-f]{2}-[0-9A-Fa-f]{2})$"));
  if (!pattern.match(text).hasMatch()) return 0;
  uint64_t value = 0;
  for (const QString& part : text.split(QLatin1Char('-'))) value = (value << 8) | part.toUInt(nullptr, 16);
  return value;
}
