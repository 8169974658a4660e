// The viewer's model of one frame-grabber board opened through the board
// library: its handle, its parameter records with their dependency rules,
// the change callback and the status texts. One model is current at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BoardLibrary.h"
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
  // Reads a record's value from the board; a failed read leaves it.
  void readParam(ZunBoardParam* p);
  // Reads every record that has a board parameter behind it.
  void readAllParams();
  // Loads a configuration file into the board, re-reads every record, runs
  // the model's rules and reports every record; false (nothing re-read) with
  // no board or a file the board library refuses.
  template <typename Rules>
  bool loadBoardConfiguration(const char* path, Rules&& rules) {
    if (!isOpen() || BoardLibrary::LoadConfigurationFromFile(handle_, path) != 1) return false;
    readAllParams();
    rules();
    reportAll();
    return true;
  }
  // The board's configuration file, with a board open.
  bool saveBoardConfiguration(const char* path) {
    return isOpen() && BoardLibrary::SaveConfigurationToFile(handle_, path) == 1;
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

  std::vector<std::unique_ptr<ZunBoardParam>> params_;
  VORN_BOARD_HANDLE handle_ = VORN_INVALID_HANDLE;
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
