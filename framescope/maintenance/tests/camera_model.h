// A camera behind the firmware registers, in the test's own process: it keeps
// every access, answers reads from a register map (or from a rule), fails the
// accesses a case names, and rebuilds the image each method delivers.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CameraAccess.h"

struct Access {
  bool write;
  uint64_t address;
  std::vector<uint8_t> bytes;
  uint32_t dword() const {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data(), std::min<size_t>(4, bytes.size()));
    return v;
  }
};

class CameraModel : public CameraAccess {
 public:
  std::vector<Access> log;
  std::vector<std::vector<uint8_t>> usb3Blocks;
  std::map<uint64_t, uint32_t> registers;
  std::map<std::string, int64_t> ints;
  std::map<std::string, std::string> texts;
  // Reads of an address answered by a rule (the count of reads so far given).
  std::map<uint64_t, std::function<uint32_t(int)>> readRules;
  std::map<uint64_t, int> readCounts;
  // Accesses to this address fail from the given write (counting from 0) on.
  std::optional<std::pair<uint64_t, int>> failWritesAt;
  std::function<void()> onWrite;  // runs after each accepted write
  int sleptMs = 0;

  int portWrite(uint64_t address, const void* data, uint32_t size) override {
    if (failWritesAt && failWritesAt->first == address && writesTo(address) >= failWritesAt->second) return -1;
    const auto* p = static_cast<const uint8_t*>(data);
    log.push_back({true, address, {p, p + size}});
    if (size == 4) registers[address] = log.back().dword();
    if (onWrite) onWrite();
    return 0;
  }
  int portRead(uint64_t address, void* data, uint32_t size) override {
    uint32_t value = 0;
    if (auto rule = readRules.find(address); rule != readRules.end()) {
      value = rule->second(readCounts[address]++);
    } else if (auto reg = registers.find(address); reg != registers.end()) {
      value = reg->second;
    } else {
      return -1;
    }
    std::memcpy(data, &value, std::min<uint32_t>(size, 4));
    log.push_back({false, address, {}});
    return 0;
  }
  int writeUsb3Block(const void* block, uint32_t index) override {
    if (index != usb3Blocks.size()) return -1;
    const auto* p = static_cast<const uint8_t*>(block);
    usb3Blocks.emplace_back(p, p + 4096);
    return 0;
  }
  int getInt64(const char* name, int64_t* value) override {
    auto it = ints.find(name);
    if (it == ints.end()) return -1;
    *value = it->second;
    return 0;
  }
  int deviceText(const char* name, char* text, uint32_t* size) override {
    auto it = texts.find(name);
    if (it == texts.end() || it->second.size() + 1 > *size) return -1;
    std::memcpy(text, it->second.c_str(), it->second.size() + 1);
    *size = static_cast<uint32_t>(it->second.size() + 1);
    return 0;
  }
  int featureText(const char* name, std::string* text) override {
    auto it = texts.find(name);
    if (it == texts.end()) return -1;
    *text = it->second;
    return 0;
  }
  int setFeatureText(const char* name, const char* text) override {
    texts[name] = text;
    return 0;
  }
  int serialWrite(const char* data, uint32_t size, uint32_t) override {
    serial.append(data, size);
    return 0;
  }
  int serialRead(char* buffer, uint32_t* size, uint32_t) override {
    std::lock_guard g(serialLock);
    if (incoming.empty()) {
      *size = 0;
      return 0;
    }
    const std::string piece = incoming.front();
    incoming.erase(incoming.begin());
    std::memcpy(buffer, piece.data(), std::min<size_t>(piece.size(), *size));
    *size = static_cast<uint32_t>(piece.size());
    return 0;
  }
  void deliver(const std::string& piece) {
    std::lock_guard g(serialLock);
    incoming.push_back(piece);
  }
  void sleepMs(int ms) override { sleptMs += ms; }

  int writesTo(uint64_t address) const {
    int n = 0;
    for (const Access& a : log) n += a.write && a.address == address;
    return n;
  }
  // The bytes written to one address (or a window from it), in order.
  std::vector<uint8_t> bytesTo(uint64_t low, uint64_t high) const {
    std::vector<uint8_t> out;
    for (const Access& a : log)
      if (a.write && a.address >= low && a.address < high) out.insert(out.end(), a.bytes.begin(), a.bytes.end());
    return out;
  }
  std::string serial;
  std::mutex serialLock;
  std::vector<std::string> incoming;  // pieces the serial reads return, in order
};
