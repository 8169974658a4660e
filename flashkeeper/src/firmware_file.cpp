#include "firmware_file.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>
#include <QStringList>

namespace flashkeeper {
namespace {
const QStringList kModelCodes = {"0", "1", "2", "3", "80", "81", "82", "C0", "C1"};

QString upperFileName(const QString& path) { return QFileInfo(path).fileName().toUpper(); }

// Camera Link minor versions fall into five bands.
int bandOf(int minor) {
  if (minor < 72) return 0;
  if (minor < 122) return 1;
  if (minor < 172) return 2;
  if (minor < 222) return 3;
  return 4;
}

// The first "NLG<any>digit" of the name, case-insensitive; empty without one.
QString nlgMark(const QString& name) {
  static const QRegularExpression re("NLG.\\d", QRegularExpression::CaseInsensitiveOption);
  return re.match(name).captured(0);
}
}  // namespace

bool isCoaXPressName(const QString& name) {
  const QString u = name.toUpper();
  for (const char* mark : {"CXP", "CXP6", "COAXPRESS", "SFP"})
    if (u.contains(mark)) return true;
  return false;
}

bool isGigEVisionName(const QString& name) { return name.toUpper().contains("GIGEVISION"); }

bool isHexDigit(QChar c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

BoardKind boardKindOf(const QString& name) {
  if (isCoaXPressName(name)) return BoardKind::CoaXPress;
  if (isGigEVisionName(name)) return BoardKind::GigEVision;
  return BoardKind::CameraLink;
}

int versionFromText(const QString& text) {
  static const QRegularExpression re("\\d+\\.\\d+\\.\\d+");
  const QRegularExpressionMatch m = re.match(text);
  if (!m.hasMatch()) return 0;
  const QStringList parts = m.captured(0).split('.');
  // Unsigned: numbers too long for their byte wrap instead of overflowing.
  return static_cast<int>(parts[0].toUInt() * 65536u + parts[1].toUInt() * 256u + parts[2].toUInt());
}

unsigned convertVersionWord(unsigned identification, unsigned v) {
  if (identification == 0x04030201u) return v;
  return (v & 0xFF00) << 8 | (v & 0xF0) << 4 | (v & 0xF);
}

int updateModeOf(BoardKind kind, const QString& modelCode) {
  if (kind == BoardKind::GigEVision) return 3;
  if (kind == BoardKind::CameraLink) return 0;
  const QString c = modelCode.toUpper();
  if (c.contains("80") || c.contains("81")) return 1;
  if (c.contains("C0") || c.contains("82")) return 3;
  if (c.contains("2") || c.contains("C1")) return 1;
  if (c.contains("3")) return 2;
  return 0;
}

bool cameraLinkFirmwareMatches(const QString& path, int family, int minor, int fileMajor, int fileMinor) {
  const QString name = upperFileName(path);
  if (name.contains("NLG") || name.contains("CXP") || name.contains("SFP")) return false;
  const bool board7At22 = family == 7 && minor == 22;
  if (family == fileMajor) {
    if (family == 4 || family == 5 || family == 10 || family == 51) return true;
    if (family == 3 || family == 7)
      return bandOf(minor) == bandOf(fileMinor) || (board7At22 && bandOf(fileMinor) == 2);
    return false;
  }
  if ((family == 3 && fileMajor == 5) || (family == 5 && fileMajor == 3)) return minor < 72 && fileMinor < 72;
  if (board7At22 && fileMajor == 3 && bandOf(fileMinor) == 2) return true;
  if ((family == 3 && fileMajor == 7) || (family == 7 && fileMajor == 3))
    return bandOf(minor) != 0 && bandOf(minor) == bandOf(fileMinor);
  return false;
}

bool modelCodeMatches(const QString& path, const QString& modelCode) {
  const QString code = modelCode.toUpper();
  const QString name = upperFileName(path);
  if (code == "C0" && name.contains("NLG")) {
    const QString mark = nlgMark(name);
    if (mark.isEmpty()) return false;
    if (mark.endsWith('2')) return true;
  }
  if (!name.contains("CXP") && !name.contains("SFP")) return false;
  if (!kModelCodes.contains(code)) return false;
  int at = name.indexOf("PCB_");
  int start = at + 4;
  if (at < 0) {
    at = name.indexOf("PCB");
    start = at + 3;
  }
  if (at < 0) return code == "0" || code == "1";
  const int end = start + code.size();
  if (end > name.size()) return false;
  if (end < name.size() && isHexDigit(name[end])) return false;
  return name.mid(start, code.size()).toUpper() == code;
}

bool gigEFirmwareMatches(const QString& path, const QString& modelCode, const QString& typeText) {
  const QString name = upperFileName(path);
  if (typeText == "2" && name.contains("SFP") && name.contains("2CAMERA")) return true;
  const QString mark = nlgMark(name);
  if (mark.isEmpty() || mark.right(1) != typeText) return false;
  static const QRegularExpression pcb("PCB_\\d+|PCB_C\\d");
  const QRegularExpressionMatch m = pcb.match(name);
  if (!m.hasMatch()) return false;
  QString s = m.captured(0).mid(4);
  if (s.startsWith('0')) s.remove('0');
  return s == modelCode;
}

bool firmwareMatchesVersion(const QString& path, const QString& boardName, unsigned versionWord,
                            const QString& modelCode, const QString& typeText) {
  const int fileVersion = versionFromText(path);
  const int fileMajor = fileVersion >> 16 & 0xFF, fileMinor = fileVersion >> 8 & 0xFF;
  const bool trbx = path.size() > 4 && path.right(4).toLower() == "trbx";
  const BoardKind kind = boardKindOf(boardName);
  const int family = versionWord >> 16 & 0xFF, minor = versionWord >> 8 & 0xFF;
  if (trbx && !(family == 7 || (family == 3 && minor >= 72))) return false;
  if (kind == BoardKind::GigEVision) return gigEFirmwareMatches(path, modelCode, typeText);
  if (kind == BoardKind::CoaXPress || family == 1 || family == 2 || family == 15)
    return modelCodeMatches(path, modelCode);
  return cameraLinkFirmwareMatches(path, family, minor, fileMajor, fileMinor);
}

quint64 largestImage(BoardKind kind, int mode) {
  if (kind == BoardKind::CameraLink) return kCameraLinkFlashBytes - 4096;
  if (mode == 2) return kMailboxFlashBytes - kMailboxImageAddress;
  // Page p lies at kUserImageFirstPage + 256·p and holds image bytes up to
  // 256·p + 253; the last page may start at the limit.
  return userImageLimit(mode) - kUserImageFirstPage + 254;
}

FirmwareImage readFirmwareImage(QIODevice& file, BoardKind kind, int mode, unsigned family) {
  // The texts keep the update thread's translation context.
  auto text = [](const char* source) { return QCoreApplication::translate("flashkeeper::FirmwareUpdateThread", source); };
  constexpr quint64 kBlock = 4096;
  FirmwareImage r;
  r.fileSize = static_cast<quint64>(file.size());
  if (mode == 0 && (family == 1 || family == 2 || family == 15) && r.fileSize > 0x800000) {
    r.refusal = text("Selected file too large!");
    return r;
  }
  // A file too short to be an image would have the board's flash erased and
  // nothing written in its place; another try with it ends the same way.
  const QString noRetry = text("Restarting this program will not help: please choose a complete firmware file.");
  if (r.fileSize == 0) {
    r.refusal = text("Selected file is empty!") + "\n" + noRetry;
    return r;
  }
  if (kind != BoardKind::CameraLink && mode != 2 && r.fileSize <= kShortestUserImage) {
    r.refusal = text("Selected file too short for a firmware image!") + "\n" + noRetry;
    return r;
  }
  if (const quint64 largest = largestImage(kind, mode); r.fileSize > largest) {
    r.refusal = text("Selected file too large!") + "\n" +
                text("The board's flash takes at most %1 bytes of firmware.").arg(largest);
    return r;
  }
  r.paddedSize = mode == 2 ? r.fileSize : (r.fileSize + kBlock - 1) / kBlock * kBlock;
  r.bytes = std::make_shared<std::vector<uint8_t>>(r.paddedSize + kBlock, 0);
  for (quint64 done = 0; done < r.fileSize;) {
    const qint64 n = file.read(reinterpret_cast<char*>(r.bytes->data() + done), static_cast<qint64>(r.fileSize - done));
    if (n <= 0) {
      r.refusal = text("Cannot read firmware file");
      r.bytes.reset();
      return r;
    }
    done += static_cast<quint64>(n);
  }
  return r;
}

}  // namespace flashkeeper
