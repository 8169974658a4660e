// Moving the document's board settings to and from the open board: one fixed
// order of writes and one of read-backs, each a table.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "board_settings.h"

namespace grabstudio {

// The two board calls the tables need; the document's is the library's
// VornGetInfo/VornSetInfo on its handle, tests record or fake them.
class BoardIo {
 public:
  virtual ~BoardIo() = default;
  virtual bool GetInfo(unsigned id, int* value) = 0;
  virtual bool SetInfo(unsigned id, int value) = 0;
};

// What both operations work on: the settings and the facts of the open board.
struct ParameterSet {
  BoardSettings& settings;
  ImageFormatSettings& format;
  bool isCoaXPressBoard = false;
  uint8_t fpgaFirmwareType = 0;
  GeneralSettings& g() const { return settings.general; }
  TriggerIoSettings& t() const { return settings.triggerIo; }
};

// Sends every setting in the fixed order; each refusal is reported once by
// its name (`report` gets the name) and the next one is sent.
void ApplyBoardParameters(BoardIo& board, const ParameterSet& p, const std::function<void(const std::string&)>& report);
// Reads the same settings back; a refused read leaves the field as it was.
void ReadBoardParameters(BoardIo& board, const ParameterSet& p);

}  // namespace grabstudio
