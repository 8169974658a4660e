// The default configuration a board keeps in its flash, one record per link:
// the text's length at +0, its CRC-16/MODBUS at +4 (32-bit words), the text
// from +256. Shared by the CoaXPress and 10-GigE Vision families.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zun_cxp {

// How a board reaches its flash; each call answers 1 on success.
struct FlashAccess {
  std::function<int(uint32_t address, uint8_t* buffer, uint32_t length)> read;
  std::function<int(uint32_t address, const uint8_t* data, uint32_t length)> write;
  std::function<int(uint32_t address)> erase;
};

// What the family's log lines carry: the board class's tag
// ("ZunBoardCXPPCIe"), the board name in the text ("ZunCXPBoard") and the
// order of the two words of its CRC-mismatch line.
struct RecordLog {
  const char* tag;
  const char* board;
  bool storedCrcFirst;
};

// The most text a record holds: what fits the sector behind the header block.
inline constexpr uint32_t kConfigRecordTextLimit = 0x10000 - 256;

// Copies the record at `base` into `file`; 1 when it did, 0 when the record is
// unreadable, empty, too long or damaged, or the file cannot be written.
int RestoreConfigRecord(const FlashAccess& flash, uint32_t base, const std::string& file, const RecordLog& log);
// Stores `file`'s text as the record at `base`; 1 on success, else 0.
int StoreConfigRecord(const FlashAccess& flash, uint32_t base, const std::string& file, const RecordLog& log);

}  // namespace zun_cxp
