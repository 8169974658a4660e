/*
 * Moves a board's configuration text between a local file and a flash record, in both directions.
 * Each function is a chain of steps over the FlashAccess callbacks, in which the first failure is
 * logged and ends the work with 0. Restoring checks length and CRC before it touches the file, so
 * a mismatched record leaves the file as it was. Storing reads and measures the file before it
 * erases, so an unreadable or oversized file leaves the flash alone.
 */
#include "cxp_config_record.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "cxp_internal.h"
#include "cxp_log.h"

namespace zun_cxp {

int RestoreConfigRecord(const FlashAccess& flash, uint32_t base, const std::string& file, const RecordLog& log) {
  uint32_t length = 0, crc = 0;
  if (int r = flash.read(base, reinterpret_cast<uint8_t*>(&length), 4); r != 1) {
    ZUN_LOG_AS(log.tag, error, "{} => fail to load default config for read file length, {}.", log.board, r);
    return 0;
  }
  if (int r = flash.read(base + 4, reinterpret_cast<uint8_t*>(&crc), 4); r != 1) {
    ZUN_LOG_AS(log.tag, error, "{} => fail to load default config for read crc, {}.", log.board, r);
    return 0;
  }
  // Has to come before the resize, because this word straight from flash sets the buffer size.
  if (length == 0 || length >= 0x10000) {
    ZUN_LOG_AS(log.tag, warn, "{} => fail to load default config for invalid length, {}.", log.board, length);
    return 0;
  }
  std::vector<uint8_t> text;
  try {
    text.resize(length);
  } catch (const std::bad_alloc&) {
    ZUN_LOG_AS(log.tag, error, "{} => fail to load default config for allocate buffer.", log.board);
    return 0;
  }
  if (int r = flash.read(base + 256, text.data(), length); r != 1) {
    ZUN_LOG_AS(log.tag, error, "{} => fail to load default config for read data, {}.", log.board, r);
    return 0;
  }
  // The 16-bit CRC is widened to compare with the whole stored word, so a nonzero upper half
  // counts as a mismatch.
  const uint32_t computed = Crc16Modbus(text.data(), text.size());
  if (computed != crc) {
    ZUN_LOG_AS(log.tag, error, "{} => fail to load default config for crc error, {:#x} - {:#x}.", log.board,
            log.storedCrcFirst ? crc : computed, log.storedCrcFirst ? computed : crc);
    return 0;
  }
  if (int r = WriteCfgFile(file, text.data(), length, log); r != 1) {
    ZUN_LOG_AS(log.tag, error, "{} => fail to load default config for write cfg file, {}.", log.board, r);
    return 0;
  }
  return 1;
}

int StoreConfigRecord(const FlashAccess& flash, uint32_t base, const std::string& file, const RecordLog& log) {
  std::shared_ptr<std::vector<uint8_t>> text;
  if (int r = ReadCfgFile(file, &text, log); r != 1) {
    ZUN_LOG_AS(log.tag, error, "{} => fail to read config from file, {}.", log.board, r);
    return 0;
  }
  if (text->size() > kConfigRecordTextLimit) {
    ZUN_LOG_AS(log.tag, error, "{} => fail to read config from file, {}.", log.board, text->size());
    return 0;
  }
  if (int r = flash.erase(base); r != 1) {
    ZUN_LOG_AS(log.tag, error, "{} => fail to erase sector, {}.", log.board, r);
    return 0;
  }
  // The zero fill pads the header to a full 256-byte block, which puts the text at base + 256.
  uint8_t header[256] = {};
  const uint32_t length = static_cast<uint32_t>(text->size()), crc = Crc16Modbus(text->data(), text->size());
  std::memcpy(header, &length, 4);
  std::memcpy(header + 4, &crc, 4);
  if (int r = flash.write(base, header, sizeof header); r != 1) {
    ZUN_LOG_AS(log.tag, error, "{} => fail to write length to flash, {}.", log.board, r);
    return 0;
  }
  // The last block is cut to what is left: 600 bytes go out as 256, 256 and 88.
  for (uint32_t at = 0; at < length; at += 256)
    if (int r = flash.write(base + 256 + at, text->data() + at, std::min<uint32_t>(256, length - at)); r != 1) {
      ZUN_LOG_AS(log.tag, error, "{} => fail to write data to flash, {}.", log.board, r);
      return 0;
    }
  return 1;
}

}  // namespace zun_cxp
