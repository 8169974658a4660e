/*
 * Settles how the open camera takes firmware, loads and checks the image file, and runs the
 * matching download on the worker thread. startUpgrade() works on the caller's thread: it finds
 * updateType from the camera's own answer or from its kind and model name, fills imageData, and
 * calls start() once loading has succeeded. run() then picks a download method by updateType and
 * releases the image afterwards. The image, its lengths, updateType and modelName pass between the
 * threads without a lock, so they must be complete before start().
 */
#include "FirmwareThread.h"

#include <QFile>


#include <algorithm>
#include <cstdio>
#include <cstring>

#include "QBaseMessageBox.h"
#include "ViewerGlobals.h"

// Works bit by bit, lowest bit first, and returns the running value unchanged, so calls over
// consecutive pieces chain into the CRC of the whole. From 0xFFFF the single byte 0x00 gives
// 0x40BF; a length of 0 returns start.
uint16_t firmwareCrc16(uint16_t start, const uint8_t* data, uint16_t length) {
  uint16_t crc = start;
  for (uint16_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

uint16_t firmwareCrc16Modbus(const uint8_t* data, int32_t length) {
  if (length < 1) return 0xFFFF;
  uint16_t crc = 0xFFFF;
  // Pieces that fit the 16-bit length, each continuing the previous value.
  for (int32_t done = 0; done < length;) {
    const auto piece = static_cast<uint16_t>(std::min<int32_t>(length - done, 0xFFFF));
    crc = firmwareCrc16(crc, data + done, piece);
    done += piece;
  }
  return crc;
}

namespace {

// Rounds up to a multiple: 4097 with a granule of 4096 gives 8192, while 4096 and 0 stay as they
// are. The 64-bit n keeps the sum from wrapping; the result must still fit 32 bits, which the size
// limit in readImageFile() ensures.
uint32_t ceilTo(uint64_t n, uint32_t granule) { return static_cast<uint32_t>((n + granule - 1) / granule * granule); }

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// A decimal number from the leading digits of a text.
uint64_t decimal(const QString& text) {
  uint64_t value = 0;
  for (const QChar c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<uint64_t>(c.unicode() - '0');
  }
  return value;
}

bool containsAny(const QString& text, const QStringList& list, Qt::CaseSensitivity cs) {
  return std::any_of(list.begin(), list.end(), [&](const QString& entry) { return text.contains(entry, cs); });
}

constexpr int kFpga = 1, kMcu = 2, kXml = 3;

}  // namespace

FirmwareThread::FirmwareThread(QObject* parent) : QThread(parent), camera_(std::make_unique<CameraAccess>()) {
  modelListA = QStringList{"Vardune-5K", "Vardune-6K", "Vardune-12K", "67MGV", "Quorvel-7M", "QE12KDC-123KM",
                "DVX-LQM502-B81-39", "DVX-LQM504-B43-39", "DVX-LQM508-B19-39"};
  modelListB = QStringList{"QF6KGV-49KC", "QF6KGV-101KT", "QF6K5GV-49KC", "QF6K5GV-101KT", "QE12KNLG-123KM", "QE32KNLG",
                "QJ12KNLG-76KC", "QJ32KNLG-106KM", "WZ1M3SNLG-276M", "QJ5KGV-193K", "WZ1M8SGV-", "WZ3M6GV-",
                "WZ3M9SNLG-", "WZ6M1SGV-", "WZ8MSGV-", "WZ10MSNLG-", "WZ11M7SGV-", "WZ17MSGV-", "WZ28MSGV-",
                "WZ28MGV-", "WZ48MSGV-", "WZ48MGV-", "QF640GV-", "WZ36MGV-19M", "WQF3KGV", "WZ10MSNLG-233M",
                "WQD12KCXP-333KT", "QE32KCXP-123KM", "WZ36MCXP-119M", "QD32KCXP10-269KT", "QD32KCXP12-333KT",
                "WZ183MSCXP10-41", "WZ48MSCXP", "WZ30MCXP12", "WZ8M6CXP", "WZ11M4SCXP-89CIR", "WO11M4CXP-89CN",
                "WZ36MDNLG-73M", "WWZ146MCXP10", "WZ13MCXP12-349M", "WZ13MCXP12-349C", "QD6KCXP-333",
                "QD6KCXP-269"};
}

FirmwareThread::~FirmwareThread() {
  // Lowered before wait(), which blocks until run() has returned: a download still going needs the
  // flag to end early.
  keepGoing = false;
  wait();
}

void FirmwareThread::report(const char* text) { emit signal_command_status(tr(text), 0); }

void FirmwareThread::progress(const char* text, int value, bool show) {
  emit signal_update_progress(tr(text), value, show);
}

void FirmwareThread::releaseImage() {
  imageData.clear();
  imageData.shrink_to_fit();
  imageLength = imagePaddedLength = 0;
}

QString FirmwareThread::modelNameWithoutSpaces() const {
  QString name = cameraModel.isEmpty() ? g_openCameraName : cameraModel;
  return name.remove(QChar(' '));
}

// --- Firmware files -----------------------------------------------------------

bool FirmwareThread::readImageFile(const QString& path, uint8_t fillByte, uint32_t granule) {
  // In the file system's encoding, as every other path the viewer opens.
  const QByteArray name = QFile::encodeName(path);
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(name.constData(), "rb"));
  if (!file) {
    report("Failed to open firmware file!");
    return false;
  }
  std::fseek(file.get(), 0, SEEK_END);
  const long size = std::ftell(file.get());
  // The download methods take 32-bit lengths.
  if (size < 0 || static_cast<uint64_t>(size) > 0xFFFF0000u) {
    report("Failed to read firmware file!");
    return false;
  }
  const auto n = static_cast<uint32_t>(size);
  const uint32_t padded = ceilTo(n, granule);
  // Filling first and reading over it leaves fillByte in the tail: a file of 5000 bytes with a
  // granule of 4096 gets a buffer of 8192, whose last 3192 bytes are padding.
  imageData.assign(padded, fillByte);
  std::fseek(file.get(), 0, SEEK_SET);
  if (std::fread(imageData.data(), 1, n, file.get()) != n) {
    report("Failed to read firmware file!");
    return false;
  }
  imageLength = n;
  imagePaddedLength = padded;
  return true;
}

bool FirmwareThread::loadPlainFirmware(const QString& path, uint8_t fillByte) {
  if (!readImageFile(path, fillByte, 256)) return false;
  if (imageLength == 0) {
    report("Firmware file data format error!");
    return false;
  }
  return true;
}

bool FirmwareThread::loadFirmwareContainer(const QString& path, uint8_t fillByte) {
  uint8_t pcb = 32, fpga = 32, mcuProtocol = 32, mcuFirmware = 32;
  // Read up front but judged further down, for containers only, so a plain image loads even when
  // the camera gives no usable version.
  const bool versionRead = readCameraVersion(&pcb, &fpga, &mcuProtocol, &mcuFirmware);
  if (!readImageFile(path, fillByte, 4096)) return false;
  const QString suffix = fileSuffix.toLower();
  const bool plain = firmwareType == kXml || suffix == "rbz" || suffix == "bin";
  if (plain && imageLength > 0) return true;

  // A container holds the marker, the header and the marker again.
  const uint32_t n = imageLength;
  const QByteArray mark = marker.toLatin1();
  // 144 is the 128-byte header plus the 16-byte closing marker. The length test must precede the
  // comparisons, which would otherwise read outside a short buffer. An empty plain file also ends
  // here.
  if (plain || n < 144 || std::memcmp(imageData.data(), mark.constData(), 16) != 0 ||
      std::memcmp(imageData.data() + n - 16, mark.constData(), 16) != 0) {
    report("Firmware file data format error!");
    return false;
  }
  FirmwareFileHeader header;
  // The header is copied out before the payload moves over it. The payload's old and new places
  // can overlap, hence memmove.
  std::memcpy(&header, imageData.data(), sizeof header);
  const uint32_t payload = n - 144;
  std::memmove(imageData.data(), imageData.data() + 128, payload);
  imageLength = payload;
  imagePaddedLength = ceilTo(payload, 4096);
  // Overwrites the closing marker and what the move left behind. The vector keeps its size, so
  // imagePaddedLength, not imageData.size(), tells where the image ends: a 4200-byte file has a
  // buffer of 8192 but a payload of 4056, padded to 4096.
  std::fill(imageData.begin() + payload, imageData.begin() + imagePaddedLength, fillByte);

  const QString nameField = QString::fromLatin1(header.cameraName, sizeof header.cameraName);
  if (!nameField.contains(modelNameWithoutSpaces())) {
    // A message box belongs to the GUI thread, so a container must be loaded before start() and
    // not in run().
    const bool goOn = confirmNameMismatch
                          ? confirmNameMismatch()
                          : QBaseMessageBox::information(
                                nullptr, "Information",
                                tr("Firmware file and camera name do not match, Do you want to continue updating?"),
                                QBaseMessageBox::YesAndNo, QBaseMessageBox::Yes) == QBaseMessageBox::Yes;
    if (!goOn) return false;
  }

  struct Range {
    uint8_t value, low, high;
    const char* message;
  };
  const Range ranges[] = {
      {mcuProtocol, header.mcuProtocolMin, header.mcuProtocolMax, "Camera MCU protocol version is out of range !"},
      {mcuFirmware, header.mcuFirmwareMin, header.mcuFirmwareMax, "Camera MCU firmware version is out of range !"},
      {pcb, header.pcbMin, header.pcbMax, "Camera PCB firmware version is out of range !"},
      {fpga, header.fpgaMin, header.fpgaMax, "Camera FPGA firmware version is out of range !"},
  };
  if (!versionRead) {
    report("Failed to get camera firmware version !");
    return false;
  }
  for (const Range& r : ranges) {
    if (r.value < r.low || r.value > r.high) {
      report(r.message);
      return false;
    }
  }
  return true;
}

uint64_t FirmwareThread::hexTextToNumber(const QString& input) {
  QString text = input;
  if (text.size() > 2 && (text.startsWith("0x") || text.startsWith("0X"))) text = text.mid(2);
  const int n = text.size();
  uint64_t value = 0;
  for (int i = 0; i < n; ++i) {
    const int digit = QString(text[i]).toInt(nullptr, 16);
    if (digit == 0 && text[i] != '0') break;
    // The weight comes from the position counted from the end of the whole text: in 1F the 1 is
    // shifted by 4, giving 31. A bad character ends the loop but still counts as a position, so 1G
    // gives 16.
    const int shift = 4 * (n - 1 - i);
    if (shift < 64) value += static_cast<uint64_t>(digit) << shift;
  }
  return value;
}

// Splits one version text into four bytes. Undotted 00103-02015 gives 1, 3, 2 and 15, and 01020304
// gives 1, 2, 3 and 4; dotted V1.A-2.10 gives 1, 10, 2 and 16, since dotted parts are hexadecimal.
// Each false return comes before the first output is written, so the caller's defaults survive it.
bool FirmwareThread::parseCameraVersion(const QString& input, uint8_t* pcb, uint8_t* fpga, uint8_t* mcuProtocol,
                                        uint8_t* mcuFirmware) {
  auto hex = [](const QString& t) { return static_cast<uint8_t>(hexTextToNumber(t) & 0xFF); };
  auto dec = [](const QString& t) { return static_cast<uint8_t>(decimal(t) & 0xFF); };
  // A group of 4 is two hexadecimal pairs, one of 5 decimal digits split
  // 3 + 2 (left group) or 2 + 3 (right group).
  auto fixed = [&](const QString& g, bool left, uint8_t* first, uint8_t* second) {
    if (g.size() == 4) {
      *first = hex(g.left(2));
      *second = hex(g.mid(2));
    } else {
      const int split = left ? 3 : 2;
      *first = dec(g.left(split));
      *second = dec(g.mid(split));
    }
  };
  if (!input.contains('.')) {
    QString left, right;
    const int dash = input.indexOf('-');
    if (dash < 0) {
      if (input.size() != 8) return false;
      left = input.left(4);
      right = input.right(4);
    } else {
      left = input.left(dash);
      right = input.mid(dash + 1);
      if ((dash != 4 && dash != 5) || (right.size() != 4 && right.size() != 5)) return false;
    }
    fixed(left, true, pcb, fpga);
    fixed(right, false, mcuProtocol, mcuFirmware);
    return true;
  }
  QString s = input;
  s.remove(QChar('v'), Qt::CaseInsensitive).remove(QChar(' '));
  const int dash = s.indexOf('-');
  if (dash < 0) return false;
  const QString left = s.left(dash), right = s.mid(dash + 1);
  const int leftDot = left.indexOf('.');
  if (leftDot >= 0) {
    *pcb = hex(left.left(leftDot));
    *fpga = hex(left.mid(leftDot + 1));
  } else {
    if (!right.contains('.')) return false;
    if (left.size() == 5) {
      fixed(left, true, pcb, fpga);
    } else {
      *pcb = hex(left.left(2));
      *fpga = hex(left.mid(2));
    }
  }
  // Each side is judged on its own, so the forms may mix: 1.2-02015 gives 1, 2, 2 and 15.
  const int rightDot = right.indexOf('.');
  if (rightDot >= 0) {
    *mcuProtocol = hex(right.left(rightDot));
    *mcuFirmware = hex(right.mid(rightDot + 1));
  } else if (right.size() == 5) {
    fixed(right, false, mcuProtocol, mcuFirmware);
  } else {
    *mcuProtocol = hex(right.left(2));
    *mcuFirmware = hex(right.mid(2));
  }
  return true;
}

bool FirmwareThread::readCameraVersion(uint8_t* pcb, uint8_t* fpga, uint8_t* mcuProtocol, uint8_t* mcuFirmware) {
  *pcb = *fpga = *mcuProtocol = *mcuFirmware = 32;
  char text[128] = {};
  uint32_t size = sizeof text;
  if (camera_->deviceText("DeviceVersion", text, &size) != 0) return false;
  return parseCameraVersion(QString::fromLatin1(text, static_cast<int>(strnlen(text, sizeof text))), pcb, fpga,
                            mcuProtocol, mcuFirmware);
}

// --- Start and run -------------------------------------------------------------

void FirmwareThread::startUpgrade(int type, const QString& path, const QString& suffix) {
  firmwareType = type;
  filePath = path;
  fileSuffix = suffix;
  modelName = modelNameWithoutSpaces();
  updateType = -1;
  const int kind = deviceKind >= 0 ? deviceKind : g_openDeviceKind;

  int64_t reported = -1;
  // What the camera reports wins; kind and model name are used when the feature cannot be read.
  if (camera_->getInt64("DeviceFirmwareUpdateType", &reported) == 0) {
    updateType = reported;
    if (updateType < 0 || updateType > 7) {
      report("The current device firmware update type is not supported!");
      finish(false);
      return;
    }
  } else if (kind == 7 || kind == 3) {
    if (containsAny(modelName, modelListA, Qt::CaseSensitive)) updateType = modelName == "Quorvel-7M" ? 1 : 0;
    // Runs second, so a name matching both lists ends with 2; a name in neither keeps -1 and is
    // refused below.
    if (containsAny(modelName, modelListB, Qt::CaseSensitive)) updateType = 2;
  } else if (kind == 2) {
    updateType = containsAny(modelName, modelListB, Qt::CaseSensitive) ? 2 : 3;
    if (firmwareType == kFpga &&
        containsAny(modelName, QStringList{"QB12KCXP", "QJ12KCXP", "QJ32KCXP", "QV32KCXP"}, Qt::CaseInsensitive))
      updateType = 5;
    uint32_t value = 0;
    // Checked last, so a register value of 2 overrides both the list and the FPGA choice; a failed
    // read keeps them.
    if (camera_->portRead(0x6420, &value, 4) == 0 && value == 2) updateType = 4;
  } else if (kind == 5) {
    updateType = 2;
  }
  // The file type settles 7: FPGA takes 5 and MCU takes 6. With XML it stays 7, which dispatch()
  // refuses.
  if (updateType == 7 && firmwareType == kFpga) updateType = 5;
  if (updateType == 7 && firmwareType == kMcu) updateType = 6;

  bool loaded = false;
  if (kind == 2 || kind == 3 || kind == 5 || kind == 6 || kind == 7) {
    // The byte that pads the image to its granule. 0x20 is a space, so an XML file gains only
    // white space at its end.
    const uint8_t fill = firmwareType == kXml ? 0x20 : (updateType == 4 || updateType == 6) ? 0xFF : 0x00;
    if (updateType == 5 && firmwareType == kFpga) {
      loaded = loadPlainFirmware(path, 0xFF);
    } else if (updateType == -1 && kind != 6) {
      // Kind 6 is let through without a type because dispatch() chooses its method by model name.
      report("The camera does not support firmware update!");
    } else {
      loaded = loadFirmwareContainer(path, fill);
    }
  } else {
    loaded = loadFirmwareContainer(path, 0x00);
  }
  if (loaded) {
    // From here until run() ends the image belongs to the worker, so this thread must not touch
    // imageData.
    start();
    return;
  }
  finish(false);
  releaseImage();
}

// Called on the caller's thread for a refused upgrade and on the worker from run(). downloading is
// lowered before the signal, so a receiver already finds it false.
void FirmwareThread::finish(bool ok) {
  downloading = false;
  emit signal_exit_thread(ok);
  keepGoing = false;
}

void FirmwareThread::prepareSerialLink() {
  std::string protocol;
  if (camera_->featureText("DeviceProtocol", &protocol) != 0) return;
  if (protocol.find("MolbAscii_GenCP") == std::string::npos) return;
  camera_->setFeatureText("DeviceSerialPortBaudRate", "Baud_460800");
  camera_->sleepMs(500);
  const char escape = 0x1B;
  camera_->serialWrite(&escape, 1, 10);
}

bool FirmwareThread::dispatch() {
  using Method = void (FirmwareThread::*)();
  // Indexed by updateType, so the order is fixed; 4 and 6 share downloadBlockWindow. A new type
  // needs an entry here and a higher limit in the check below.
  static constexpr Method methods[7] = {
      &FirmwareThread::downloadRegisterA,   &FirmwareThread::downloadRegisterB,    &FirmwareThread::downloadAddressWindow,
      &FirmwareThread::downloadAcknowledged, &FirmwareThread::downloadBlockWindow, &FirmwareThread::downloadEraseStatus,
      &FirmwareThread::downloadBlockWindow};
  const int kind = deviceKind >= 0 ? deviceKind : g_openDeviceKind;
  if (kind == 6 && updateType < 0) {
    if (modelName.contains("WZ17MU30", Qt::CaseInsensitive))
      downloadUsb3Vision();
    else
      downloadAcknowledged();
    return true;
  }
  const bool networkOrBoard = kind == 2 || kind == 3 || kind == 5 || kind == 6 || kind == 7;
  if (!networkOrBoard || updateType < 0 || updateType > 6) return false;
  (this->*methods[updateType])();
  return true;
}

void FirmwareThread::run() {
  prepareSerialLink();
  // A run that finds no method ends like a refused one, so the dialog is
  // told the update did not happen.
  if (!dispatch()) {
    report("The camera does not support firmware update!");
    finish(false);
  }
  releaseImage();
}
