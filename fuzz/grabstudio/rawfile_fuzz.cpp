// The ".zqi" and ".raw" reader on arbitrary files. Input: one byte choosing
// the form (even: ".zqi", odd: ".raw"); for ".raw" twelve more bytes are the
// dialog's answer (width, height: 10 of 16 bits each; channels, bits, data start);
// the rest is the file.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "image_document.h"

namespace {

class FuzzDocument : public grabstudio::ImageDocument {
 public:
  grabstudio::GeneralSettings general;
  grabstudio::ImageFormatSettings format;
  grabstudio::RawImageRequest answer;
  grabstudio::GeneralSettings& General() override { return general; }
  grabstudio::ImageFormatSettings& Format() override { return format; }
  void OutputMessage(const std::string&) override {}
  bool AskRawImageGeometry(grabstudio::RawImageRequest& request) override {
    request = answer;
    return true;
  }
};

uint32_t Take(const uint8_t*& data, size_t& size, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes && size > 0; ++i, ++data, --size) value |= static_cast<uint32_t>(*data) << (8 * i);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool raw = Take(data, size, 1) & 1;
  FuzzDocument doc;
  if (raw) {
    // Up to 1023 x 1023: the dialog's larger answers only make allocations fail.
    doc.answer.width = static_cast<int>(Take(data, size, 2) & 0x3FF);
    doc.answer.height = static_cast<int>(Take(data, size, 2) & 0x3FF);
    const int channelChoice[] = {1, 3, 4};
    doc.answer.channels = channelChoice[Take(data, size, 1) % 3];
    doc.answer.bits = Take(data, size, 1) & 1 ? 16 : 8;
    doc.answer.dataStart = static_cast<int32_t>(Take(data, size, 4));
  }
  static const std::string path = "/tmp/vorn_rawfile_fuzz_" + std::to_string(getpid());
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  grabstudio::ReadRawImageFile(doc, path, raw ? "raw" : "zqi");
  return 0;
}
