// The camera firmware update worker: decides how the open camera takes
// firmware (its update type), reads and checks the file on the GUI thread,
// then downloads it on its own thread and reports through four signals.
#pragma once

#include <QStringList>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "CameraAccess.h"

// CRC-16/MODBUS (reflected 0xA001, no final XOR), continuing from `start`.
uint16_t firmwareCrc16(uint16_t start, const uint8_t* data, uint16_t length);
// The same from 0xFFFF; a length below 1 gives 0xFFFF.
uint16_t firmwareCrc16Modbus(const uint8_t* data, int32_t length);

// Leading 128 bytes of a firmware container; version fields are single bytes.
struct FirmwareFileHeader {
  char marker[16];
  char cameraName[32];
  uint8_t unused48[4];
  uint8_t mcuProtocolMin, mcuProtocolMax;
  uint8_t mcuFirmwareMin, mcuFirmwareMax;
  uint8_t pcbMin, pcbMax;
  uint8_t fpgaMin, fpgaMax;
  uint8_t unused60[68];
};
static_assert(sizeof(FirmwareFileHeader) == 128);

class FirmwareThread : public QThread {
  Q_OBJECT
 public:
  explicit FirmwareThread(QObject* parent = nullptr);
  ~FirmwareThread() override;

  void startUpgrade(int firmwareType, const QString& path, const QString& suffix);

  bool loadFirmwareContainer(const QString& path, uint8_t fillByte);
  bool loadPlainFirmware(const QString& path, uint8_t fillByte);
  bool readCameraVersion(uint8_t* pcb, uint8_t* fpga, uint8_t* mcuProtocol, uint8_t* mcuFirmware);
  static bool parseCameraVersion(const QString& text, uint8_t* pcb, uint8_t* fpga, uint8_t* mcuProtocol,
                                 uint8_t* mcuFirmware);
  static uint64_t hexTextToNumber(const QString& text);
  QString modelNameWithoutSpaces() const;

  // The download methods; each ends with signal_exit_thread.
  void downloadRegisterA();
  void downloadRegisterB();
  void downloadAddressWindow();
  void downloadAcknowledged();
  void downloadBlockWindow();
  void downloadEraseStatus();
  void downloadUsb3Vision();

  // Replaced by tests: the camera access, and the question asked when the
  // container names another camera (true: go on).
  void setCamera(std::unique_ptr<CameraAccess> camera) { camera_ = std::move(camera); }
  std::function<bool()> confirmNameMismatch;
  // The open device's kind and model name; startUpgrade takes them from the
  // viewer's open device unless a test set them.
  int deviceKind = -1;
  QString cameraModel;

  QString filePath, fileSuffix;
  const QString marker = QStringLiteral("MolbMolbMolbMolb");
  QString modelName;
  int firmwareType = 0;
  // Shared with the dialog on the GUI thread, which cancels through keepGoing
  // and animates the update from upgradeProgress.
  std::atomic<bool> upgrading{false};
  std::atomic<bool> downloading{false};
  std::atomic<bool> keepGoing{false};
  std::atomic<int> upgradeProgress{0};
  int64_t updateType = -1;
  std::vector<uint8_t> imageData;  // empty when no image is held
  uint32_t imagePaddedLength = 0;
  uint32_t imageLength = 0;
  QStringList modelListA, modelListB;

 signals:
  void signal_command_status(QString strInfor, int nStatus);
  void signal_update_progress(QString strInfo, int nValue, bool bShow);
  void signal_exit_thread(bool);
  void signal_fireware_upgrading();

 protected:
  void run() override;

 private:
  struct Registers;
  bool readImageFile(const QString& path, uint8_t fillByte, uint32_t granule);
  void report(const char* text);
  void progress(const char* text, int value, bool show);
  void prepareSerialLink();
  void releaseImage();
  bool dispatch();
  // The frame shared by the register methods: start, size, the method's data
  // phase, update word, post-update wait, end signal.
  void runMethod(const Registers& regs, const std::function<bool()>& dataPhase);
  void finish(bool ok);
  bool writeDword(uint64_t address, uint32_t value, int attempts);
  bool readDword(uint64_t address, uint32_t* value, int attempts);
  uint32_t sizeWord() const;
  uint32_t updateWord() const;
  void postUpdateWait(bool repower, int durationMs);
  bool sendPackets(uint64_t dataRegister);
  bool sendAcknowledgedPacket(uint32_t n, const uint8_t* packet);
  bool readAcknowledge(uint32_t* value, bool* lastReadOk);

  std::unique_ptr<CameraAccess> camera_;
};
