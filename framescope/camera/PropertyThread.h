// The viewer's device worker: lists cameras and boards, opens the chosen
// ones, reads their features into records, writes edited values and closes
// everything again. One task per start; results leave only through queued
// signals that carry records in QVariants, so no widget is touched here.
#pragma once

#include <QMutex>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <array>
#include <functional>
#include <mutex>

#include <vornc/vornc.h>

#include "HandOverThread.h"
#include "ZunFeatureStruct.h"

struct ZunCameraRecord {
  int32_t index = -1;
  int32_t kind = 0;
  ZUN_DEVICE_INFO info{};
  ZUN_CL_DEVICE_INFO cl{};
  ZUN_CXP_DEVICE_INFO cxp{};
  ZUN_KWB_DEVICE_INFO kwb{};
  ZUN_GIGE_DEVICE_INFO gige{};
  ZUN_U3V_DEVICE_INFO u3v{};
};

struct ZunDeviceEntry {
  int32_t index = -1;
  int32_t kind = 0;
  QString label;
  QList<ZunCameraRecord> cameras;
};

struct ZunPollingRecord {
  bool pending = false;
  int32_t lastTime = 0;
  int32_t pollingTime = 0;
  QString name;
  QString displayName;
  QString category;
};

// A value edited in the browser, as the write tasks take it.
struct ZunEditedValue {
  int32_t kind = 0;  // editor kind
  QString name;
  QVariant value;
  QVariant previous;
  QVariant minimum;
  QVariant increment;
  bool hasMinimum = false;
  bool hasIncrement = false;
};

class PropertyThread : public HandOverThread {
  Q_OBJECT

 public:
  enum Task { kScan = 0, kOpen = 1, kClose = 2, kWriteFeature = 3, kWriteBoard = 4, kPolled = 5, kChanged = 6,
              kCxpStatus = 7, kTemperature = 8 };

  explicit PropertyThread(QObject* parent = nullptr);
  ~PropertyThread() override;

  void startScan();
  // A task of the loading kind runs and was not stopped.
  bool loading() const { return loading_; }
  // `movedMac` names a GigE Vision camera whose address was just forced: the
  // cameras are listed again first and it is opened where it now answers.
  void openDevice(int entryIndex, int cameraIndex, const QByteArray& movedMac = {});
  void closeDevice();
  // Corrects the value to the editor's limits and step (written back into
  // `edited`) and queues the write. Writes are applied in the order they were
  // made, after the task under way, without waiting here.
  void writeCameraFeature(ZunEditedValue& edited);
  void writeBoardParam(ZunEditedValue& edited);
  // A board write is queued or under way: the board model's records may be
  // changing on this thread. Once it reads false, what the writes stored in
  // the model is visible to the caller.
  bool boardWritesPending() const { return boardWrites_.load(std::memory_order_acquire) != 0; }
  // For the GUI thread's own reads and writes of the board model: runs `step`
  // now when every board write has been answered here, otherwise once the
  // writes queued so far have (their records and answers delivered first, so
  // none of them lands after the step). Steps keep their order; one whose
  // context is gone is dropped. GUI thread only.
  void whenBoardWritesDone(QObject* context, std::function<void()> step);
  void refreshChangedFeatures();
  void stopLoading();
  // Queues a feature for re-reading unless it is queued already.
  void queueChangedFeature(const QString& name);

  ZunDeviceEntry* findEntry(const QString& label);
  ZunCameraRecord* findCamera(int cameraIndex);
  const QList<ZunDeviceEntry>& entries() const { return entries_; }
  // A copy of the open camera's polled features, as the last open found them.
  QList<ZunPollingRecord> polledFeatures() const;
  // Links of the open CoaXPress board's camera, -1 when unknown.
  int cxpLinkCount() const { return cxpLinkCount_; }

  // The correction of the write starters, by editor kind.
  static QVariant correctedValue(const ZunEditedValue& edited);

 signals:
  void signal_load_all_property();
  void signal_close_all_device();
  void signal_update_camera_status();
  void signal_command_status(QString text, int level);
  void signal_thread_exit();
  void signal_detect_cameralist();
  void signal_load_devProperty(QVariant record);
  void signal_update_devProperty(QVariant record);
  void signal_load_all_devProperty();
  void signal_update_devPropertyEnable(QVariant record);
  // The result of the write of feature `name` (its editor restores a refused value).
  void signal_set_devProperty(bool ok, const QString& name);
  void signal_devRegesiter_List(QStringList events);
  void signal_load_boardProperty(QVariant record);
  void signal_update_boardProperty(QVariant record);
  void signal_load_all_boardProperty();
  void signal_set_boardProperty(bool ok, const QString& name);
  void signal_crc_check_happen();
  // A board write was answered; sent after signal_set_boardProperty.
  void signal_board_write_answered();

 public slots:
  void slot_update_polling(int polling);
  void slotTimerTimeOut();
  void slotTimerTempTimeOut();

 protected:
  void work() override;

 private:
  void startTask(int task);
  void queueWrite(const ZunEditedValue& edited, bool board);
  // Starts queued writes, else queued re-reads, else the re-read of marked
  // polled features, unless a task runs (its end starts them then).
  void startPendingWork();
  void takeBoardWriteAnswer();
  void applyQueuedWrites();
  void enumerateDevices();
  void openTask();
  int rescanForMac(const QByteArray& mac);
  void closeTask();
  void writeFeatureTask();
  void writeBoardTask();
  void rereadPolled();
  void rereadChanged();
  void refreshBoardParams(std::initializer_list<uint32_t> ids);
  void emitRecord(const ZunFeatureStruct& record, bool load);
  // Re-reads one feature into a record, delivered by signal_update_devProperty;
  // on this thread only (it uses the text buffer).
  void updateFeature(ZUN_FEATURE feature, const QString& name, const QString& displayName, const QString& category);
  void showStatus(ZUN_STATUS status, const QString& prefix);
  void showBoardError();
  void registerBoardEvents(bool on);
  QString text(const char* english, const char* chinese) const;
  static void onBoardOverCurrent(void* context);
  static void onBoardCrcError(void* context);
  static void onBoardTransferError(void* context);

  ZunTextBuffer buffer_;
  ZunEditedValue edited_;
  struct QueuedWrite {
    ZunEditedValue edited;
    bool board = false;
  };
  std::mutex writeLock_;  // a lock the thread sanitizer sees: the queue is its order
  QList<QueuedWrite> writes_;
  std::atomic<int> boardWrites_{0};  // queued or under way
  int boardWritesUnanswered_ = 0;  // queued, and their answers not yet delivered; GUI thread only
  QList<QPair<QPointer<QObject>, std::function<void()>>> boardIdleSteps_;  // GUI thread only
  int task_ = kScan;
  std::atomic<bool> loading_{false};
  int cameraIndex_ = -1;
  QByteArray movedMac_;
  bool openCamera_ = false;
  int entryIndex_ = -1;
  bool openBoard_ = false;
  QList<ZunDeviceEntry> entries_;
  QMutex changedLock_;
  QStringList changedFeatures_;
  mutable QMutex pollingLock_;  // the polling timer marks entries from the GUI thread
  QList<ZunPollingRecord> polled_;
  QTimer boardTimer_;
  QTimer statusTimer_;
  int32_t cxpLinkCount_ = -1;
  std::array<int32_t, 8> crcCounts_{};
  std::array<int32_t, 8> lostCounts_{};
  std::array<int32_t, 8> errorCounts_{};
  int registeredBoardKind_ = 0;
};
