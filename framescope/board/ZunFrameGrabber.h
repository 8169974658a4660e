// The viewer's model of one frame-grabber board opened through the board
// library: its handle, its parameter records with their dependency rules,
// the change callback and the status texts. One model is current at a time.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BoardLibrary.h"
#include "BoardParamTable.h"
#include "ZunBoardParam.h"

// The viewer's language: 0 Chinese, any other value English (owned by the shell).
extern int LanguageType;

using ZunParamChangedCallback = void (*)(void* context, ZunBoardParam* param);

class ZunFrameGrabber {
 public:
  ZunFrameGrabber();
  virtual ~ZunFrameGrabber();
  ZunFrameGrabber(const ZunFrameGrabber&) = delete;
  ZunFrameGrabber& operator=(const ZunFrameGrabber&) = delete;

  virtual bool open(int boardIndex, const VORN_OPEN_INFO* info);
  virtual bool startGrab(int frameCount);
  virtual bool stopGrab(bool stop);
  virtual ZunBoardParam* findParamByName(const char* displayName);
  virtual ZunBoardParam* findParamById(int id);
  virtual ZunBoardParam* paramAt(int index);
  virtual bool applyParam(ZunBoardParam* record, int value);
  virtual bool setParamByItemText(const char* displayName, const char* itemText);
  virtual bool setParamBool(const char* displayName, bool value);
  virtual bool setParamValue(const char* displayName, int value);
  virtual bool loadConfiguration(const char* path);
  virtual bool saveConfiguration(const char* path);
  virtual bool hasCrcError();

  int close();
  bool setParamChangedCallback(ZunParamChangedCallback function, void* context);
  const char* errorText(unsigned code) const;
  VORN_BOARD_HANDLE handle() const { return handle_; }
  bool isOpen() const { return handle_ != VORN_INVALID_HANDLE; }
  int kind() const { return kind_; }
  int paramCount() const { return static_cast<int>(params_.size()); }
  uint8_t firmwareCode() const { return firmwareCode_; }

 protected:
  // Appends a record the model owns.
  ZunBoardParam* addParam(int type, const char* displayName, const char* name, const char* category, int id);
  // Appends the rows of `table` whose condition holds, in order, each read
  // from the board as it is appended; `afterRead` sees every record then.
  void buildTable(const std::vector<boardtable::Category>& table, const std::function<bool(int cond)>& holds,
                  const std::function<void(ZunBoardParam*)>& afterRead = nullptr);
  ZunBoardParam* P(uint32_t id) { return findParamById(static_cast<int>(id)); }
  // Reads a record's value from the board; a failed read leaves it. A
  // deferred record keeps the board value raw until its list is rebuilt.
  void readParam(ZunBoardParam* p);
  // Reads every record that has a board parameter behind it.
  void readAllParams();
  // Loads a configuration file into the board, re-reads every record, runs
  // the model's rules and reports every record; false (nothing re-read) with
  // no board or a file the board library refuses.
  template <typename Rules>
  bool loadBoardConfiguration(const char* path, Rules&& rules) {
    if (!isOpen() || BoardLibrary::LoadConfigurationFromFile(handle(), path) != 1) return false;
    readAllParams();
    rules();
    reportAll();
    return true;
  }
  // The board's configuration file, with a board open.
  bool saveBoardConfiguration(const char* path) {
    return isOpen() && BoardLibrary::SaveConfigurationToFile(handle(), path) == 1;
  }
  // Reports a record to the change callback, when one is set.
  void report(ZunBoardParam* p);
  void reportAll();
  bool hasCallback() const { return callback_ != nullptr; }
  // The write every model shares: an unchanged value is not written again
  // (commands always are, and enumerations too when `enumsAlwaysWritten`),
  // a record without id only stores, an enumeration sends its item value.
  // `adjust` may change value and board value before the write. The record
  // keeps its value when the board refuses.
  enum class Write { Unchanged, Stored, Written, Refused };
  Write writeParam(ZunBoardParam* record, int value, bool enumsAlwaysWritten,
                   void (*adjust)(ZunFrameGrabber*, ZunBoardParam*, int& value, int& raw) = nullptr);
  // The write of the models whose enumerations are written only when they
  // change: `rules` run after the board took the value.
  template <typename Rules>
  bool writeThenRun(ZunBoardParam* record, int value, Rules&& rules) {
    if (!record) return false;
    switch (writeParam(record, value, false)) {
      case Write::Refused: return false;
      case Write::Written: rules(); return true;
      default: return true;
    }
  }

  // Rules the board families share.
  // The working mode is writable in line scan only; area scan forces free run.
  void updateWorkingModeAccess(bool initial);
  // Edge-sensitive inputs offer "Rising" and "Falling", level-sensitive ones "High" and "Low".
  void updatePolarityItems(uint32_t modeId, uint32_t polarityId);
  // Multiply factors 1 and 2 choose channel A or B; higher factors use both (-1).
  void updateEncoderChannelItems();
  // A board sync line that a trigger input uses cannot be driven: the output
  // is set to "Not Use" whenever its access changes.
  void lockSyncOutput(ZunBoardParam* out, bool used);
  // Minimum and step of a size; the value is raised to the minimum or
  // rounded down to a multiple of the step.
  void alignRecord(ZunBoardParam* p, int minimum, int step);
  // The integration method decides signal 1's polarity items ("Method4"
  // follows the source) and which of `records` are writable; a method
  // without a row leaves the list empty and the access as it is.
  template <size_t Methods, size_t N>
  void setMethodAccess(int method, ZunBoardParam* polarity1, ZunBoardParam* const (&records)[N],
                       const uint8_t (&access)[Methods][N]) {
    polarity1->clearItems();
    if (method < 0 || method >= static_cast<int>(Methods)) return;
    const bool followsSource = method == 3;
    polarity1->addItem(followsSource ? "Same to Source" : "High", false, 0);
    polarity1->addItem(followsSource ? "Opposite to Source" : "Low", false, 0);
    polarity1->access = 1;
    for (size_t i = 0; i < N; ++i) records[i]->access = access[method][i];
  }
  // The Bayer pattern at `position` with its four items, writable; -1: none, read-only.
  static void showBayer(ZunBoardParam* bayer, int position);
  // The software trigger's width stays below a writable period (when
  // `applies`); the width is reported either way.
  void limitSoftwareTriggerWidth(bool applies);
  // Rebuilds the tap arrangement list of an image type group and tap number position.
  static void fillTapArrangements(ZunBoardParam* arrangement, int group, int taps);

  std::vector<std::unique_ptr<ZunBoardParam>> params_;
  // Read by the acquisition thread while the GUI thread may close the board.
  std::atomic<VORN_BOARD_HANDLE> handle_{VORN_INVALID_HANDLE};
  int kind_ = 0;
  uint8_t firmwareCode_ = 0;

 private:
  std::vector<std::string> errors_;
  ZunParamChangedCallback callback_ = nullptr;
  void* context_ = nullptr;
};

// Board kinds 0 base, 1 Camera Link, 2 CoaXPress, 3 GigE Vision board, 4 USB;
// any other value gives a base model.
ZunFrameGrabber* createFrameGrabber(int kind);

// The current model.
extern ZunFrameGrabber* currentFrameGrabber;
