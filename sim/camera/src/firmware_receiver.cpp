/*
 * Plays the camera's side of a firmware transfer, building the image in memory and answering each
 * command with text replies. Two dialects fill the same per-kind image: keys such as SFFW, WFFW
 * and EFFW carry hex fields and address every record, while FWIN, FWSZ, FWDT and FWUP carry
 * decimal fields and append in order. The last command of either must match the CRC of the bytes
 * held before the kind counts as flashed. Handle returns false just for keys of neither dialect.
 */
#include <sim/firmware_receiver.h>

#include <cstdlib>

namespace sim {

// Works bit by bit, low bit first, with 0xA001 as the reflected polynomial. The crc argument is
// the running value, so a call can carry on where an earlier one ended; a length of 0 returns it
// unchanged.
uint16_t Crc16(const uint8_t* data, size_t length, uint16_t crc) {
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

namespace {

// One bad field drops them all, so callers need only check the size: "1,2x" gives nothing, and so
// does "1,", because the loop also visits the empty field after a trailing comma.
std::vector<long long> Fields(const std::string& value, int base) {
  std::vector<long long> out;
  for (size_t at = 0; at <= value.size();) {
    size_t comma = value.find(',', at);
    if (comma == std::string::npos) comma = value.size();
    const std::string field = value.substr(at, comma - at);
    char* end = nullptr;
    out.push_back(std::strtoll(field.c_str(), &end, base));
    if (field.empty() || *end) return {};
    at = comma + 1;
  }
  return out;
}

uint16_t Crc2(unsigned a) {
  const uint8_t b[2] = {static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8)};
  return Crc16(b, 2);
}

}  // namespace

bool FirmwareReceiver::Handle(const std::string& key, const std::string& value, Answer* answer) {
  auto ok = [&] { answer->replies.push_back({">Ok\r", 0}); };
  auto refuse = [&] { answer->replies.push_back({">131\r", 0}); };
  auto flash = [&](Kind& k, char kind) {
    k.flashed = true;
    if (kind == 'F') {
      for (int i = 0; i < 16; ++i) answer->replies.push_back({">" + std::to_string(192 + i) + "\r", step_ms});
      answer->replies.push_back({">Ok\r", step_ms});
    } else {
      ok();
      answer->restart = true;
    }
  };
  if (key.size() == 4 && key[2] == 'F' && key[3] == 'W' && (key[1] == 'F' || key[1] == 'M' || key[1] == 'X') &&
      (key[0] == 'S' || key[0] == 'W' || key[0] == 'E')) {
    const char kind = key[1];
    Kind& k = kinds_[kind];
    const std::vector<long long> f = Fields(value, 16);
    if (key[0] == 'S') {
      if (f.size() != 3 || Crc2(static_cast<unsigned>(f[0])) != (f[1] | f[2] << 8)) return refuse(), true;
      k = Kind{};
      k.blocks = static_cast<int>(f[0]);
      k.bytes.assign(static_cast<size_t>(k.blocks) * 4096, 0);
      return ok(), true;
    }
    if (key[0] == 'W') {
      // Field 0 is the block, field 1 the record in it, fields 2 to 33 the data, and the last two
      // the CRC, low byte first.
      if (f.size() != 36 || k.blocks < 0) return refuse(), true;
      uint8_t record[35];
      for (int i = 0; i < 35; ++i) record[i] = static_cast<uint8_t>(i < 2 ? f[0] >> (8 * i) : f[i - 1]);
      record[2] = static_cast<uint8_t>(f[1]);
      const uint16_t crc = Crc16(record, 35);
      // A block is 128 records of 32 bytes: block 1, record 2 lands at (128 + 2) * 32 = 4160.
      const size_t at = (static_cast<size_t>(f[0]) * 128 + static_cast<size_t>(f[1])) * 32;
      if (crc != (f[34] | f[35] << 8) || f[1] > 127 || at + 32 > k.bytes.size()) return refuse(), true;
      for (int i = 0; i < 32; ++i) k.bytes[at + i] = record[3 + i];
      return ok(), true;
    }
    // Upgrade: the count and CRC must name the image received.
    const uint16_t crc = Crc16(k.bytes.data(), k.bytes.size());
    // Built before the field count is checked, hence the fallback to 0 when f[0] may not exist.
    const uint8_t four[4] = {static_cast<uint8_t>(f.size() == 5 ? f[0] : 0),
                             static_cast<uint8_t>(f.size() == 5 ? f[0] >> 8 : 0), static_cast<uint8_t>(crc),
                             static_cast<uint8_t>(crc >> 8)};
    if (f.size() != 5 || f[0] != k.blocks || (f[1] | f[2] << 8) != crc || Crc16(four, 4) != (f[3] | f[4] << 8))
      return refuse(), true;
    flash(k, kind);
    return true;
  }
  if (key == "FWIN") {
    // Any other value deselects the kind, so the three commands that follow are refused until a
    // good FWIN.
    fwKind_ = value == "1" ? 'F' : value == "2" ? 'M' : 0;
    if (!fwKind_) return refuse(), true;
    kinds_[fwKind_] = Kind{};
    return ok(), true;
  }
  if (!fwKind_ || (key != "FWSZ" && key != "FWDT" && key != "FWUP")) return key == "FWSZ" || key == "FWDT" || key == "FWUP" ? (refuse(), true) : false;
  Kind& k = kinds_[fwKind_];
  const std::vector<long long> f = Fields(value, 10);
  if (key == "FWSZ") {
    if (f.size() != 1) return refuse(), true;
    const uint32_t v = static_cast<uint32_t>(f[0]);
    // The low half is the block count, the high half its CRC.
    if (Crc2(v & 0xFFFF) != v >> 16) return refuse(), true;
    k.blocks = static_cast<int>(v & 0xFFFF);
    k.bytes.assign(static_cast<size_t>(k.blocks) * 4096, 0);
    return ok(), true;
  }
  if (key == "FWDT") {
    if (f.size() != 9 || k.fwdtAt + 32 > k.bytes.size()) return refuse(), true;
    uint8_t bytes[32];
    for (int w = 0; w < 8; ++w)
      for (int b = 0; b < 4; ++b) bytes[4 * w + b] = static_cast<uint8_t>(static_cast<uint32_t>(f[w]) >> (8 * b));
    if (Crc16(bytes, 32) != f[8]) return refuse(), true;
    for (int i = 0; i < 32; ++i) k.bytes[k.fwdtAt + i] = bytes[i];
    // Packets carry no address, so the position moves only once one is accepted; a refused packet
    // can be sent again.
    k.fwdtAt += 32;
    return ok(), true;
  }
  // FWUP: the CRC in 4096-byte steps of the image received.
  if (f.size() != 1) return refuse(), true;
  const uint32_t v = static_cast<uint32_t>(f[0]);
  uint16_t chunk = 0xFFFF;
  // Feeding chunk back in makes this one CRC over the whole image. Its size is a multiple of 4096,
  // so no step reads past the end.
  for (size_t at = 0; at < k.bytes.size(); at += 4096) chunk = Crc16(k.bytes.data() + at, 4096, chunk);
  if (k.bytes.empty()) chunk = 0;
  if ((v & 0xFFFF) != chunk || Crc2(chunk) != v >> 16 || k.fwdtAt != k.bytes.size()) return refuse(), true;
  flash(k, fwKind_);
  return true;
}

std::vector<uint8_t> FirmwareReceiver::Image(char kind) const {
  auto it = kinds_.find(kind);
  return it == kinds_.end() ? std::vector<uint8_t>{} : it->second.bytes;
}

bool FirmwareReceiver::Flashed(char kind) const {
  auto it = kinds_.find(kind);
  return it != kinds_.end() && it->second.flashed;
}

}  // namespace sim
