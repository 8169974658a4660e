// Feeds a description file and a camera reply (separated by two zero bytes)
// through parsing, command composition, formulas and every register read.
#include "camera.h"
#include "engine.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using namespace regbridge;

// A port whose camera answers every command with the fuzzed reply.
class ReplyPort : public ClpSerialInterface {
 public:
  explicit ReplyPort(std::string reply) : reply_(std::move(reply)) {}
  // Hands out at most *count bytes and keeps the rest for the next call: with 10 pending and 4
  // asked for, 6 remain. Once drained it still returns 0, with *count set to 0, and it never
  // waits.
  int32_t Read(uint8_t* buffer, uint32_t* count, uint32_t) override {
    uint32_t n = std::min<uint32_t>(*count, static_cast<uint32_t>(pending_.size()));
    std::memcpy(buffer, pending_.data(), n);
    pending_.erase(0, n);
    *count = n;
    return 0;
  }
  // The command is ignored; each write drops any unread rest and starts the reply again from its
  // first byte.
  int32_t Write(const uint8_t*, uint32_t*, uint32_t) override {
    pending_ = reply_;
    return 0;
  }
  int32_t GetSupportedBaudRates(uint32_t* flags) override {
    *flags = 0x7F;
    return 0;
  }
  int32_t SetBaudRate(uint32_t) override { return 0; }

 private:
  // reply_ stays as constructed; pending_ is the unread part, empty until the first Write.
  std::string reply_, pending_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  // The explicit length 2 is needed: a plain literal would end at its first zero and give an empty
  // search string, found at 0.
  size_t split = input.find(std::string("\0\0", 2));
  // Without a separator, split is npos and the whole input becomes the description, with an empty
  // reply.
  std::string xml = input.substr(0, split);
  std::string reply = split == std::string::npos ? std::string() : input.substr(split + 2);
  if (reply.size() > 4096) return 0;

  QzCLCamera camera;
  if (!LoadDescriptionText(camera.model, xml.data(), xml.size(), true)) return 0;
  if (camera.model.features.size() > 64) return 0;
  for (auto& f : camera.model.features) {  // keep the readers' waits short
    f->read.timeout = std::clamp(f->read.timeout, 0, 2);
    f->write.timeout = std::clamp(f->write.timeout, 0, 2);
  }
  SetFullReply(camera, reply, true);
  ReplyPort port(reply);
  for (const auto& formula : camera.model.formulas) EvaluateFormula(camera, formula.name, true);
  // Loops over a copy of the list, so a change to the model's own list during the calls cannot
  // invalidate the iteration.
  for (auto& f : std::vector<FeaturePtr>(camera.model.features)) {
    std::string command;
    ComposeCommand(camera, f->write, command);
    uint8_t buffer[256] = {};
    ReadRegister(&port, camera, static_cast<int64_t>(f->address), buffer, sizeof buffer, 2);
    int64_t value = 1;
    if (!f->modify_baudrate && !f->refresh_value && f->name.find(kBaudFeature) == std::string::npos)
      WriteRegister(&port, camera, static_cast<int64_t>(f->address), reinterpret_cast<uint8_t*>(&value), 8, 2);
  }
  return 0;
}
