// Register reads and writes of one camera from several threads go through the
// camera's lock, so the port and the cache see one exchange at a time.
#include "camera.h"
#include "engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace regbridge {
namespace {

// Answers each write with ">Ok\r"; not thread-safe on purpose.
class OkPort : public ClpSerialInterface {
 public:
  // Hands out at most *count bytes from the front of pending and keeps the rest for the next call.
  // With nothing pending it still returns 0, with a count of 0.
  int32_t Read(uint8_t* buffer, uint32_t* count, uint32_t) override {
    uint32_t n = std::min<uint32_t>(*count, static_cast<uint32_t>(pending.size()));
    std::memcpy(buffer, pending.data(), n);
    pending.erase(0, n);
    *count = n;
    return 0;
  }
  int32_t Write(const uint8_t* buffer, uint32_t* count, uint32_t) override {
    written.emplace_back(reinterpret_cast<const char*>(buffer), *count);
    // Replaces whatever is pending, so unread bytes of an earlier answer are lost if a second
    // write comes before they are read.
    pending = ">Ok\r";
    return 0;
  }
  int32_t GetSupportedBaudRates(uint32_t* flags) override {
    *flags = 0;
    return 0;
  }
  int32_t SetBaudRate(uint32_t) override { return 0; }
  std::string pending;
  std::vector<std::string> written;
};

TEST(CameraLock, SerialisesRegisterAccessFromThreads) {
  const std::string xml = R"(<R><Group Comment="G">
    <Integer Name="E"><Address>0x10</Address><Keyword>e</Keyword>
      <IRead><ParserPattern>%[^=]=%lld</ParserPattern><ParserArg1><Name>K</Name></ParserArg1>
        <ParserArg2><Name>E</Name></ParserArg2></IRead>
      <IWrite><Enable>TRUE</Enable><Timeout>200</Timeout><CommandPattern>e=%d</CommandPattern>
        <CommandArg1><Name>E</Name></CommandArg1></IWrite></Integer></Group>
    <Status><EnumEntry><Value>&gt;Ok</Value><Eof>&gt;Ok</Eof><StatusId>0</StatusId></EnumEntry></Status>
    <Delimiter><Command>0D</Command><Status>0D</Status></Delimiter></R>)";
  QzCLCamera camera;
  ASSERT_TRUE(LoadDescriptionText(camera.model, xml.data(), xml.size(), true));
  SetFullReply(camera, "e=1\r", true);
  OkPort port;
  constexpr int kThreads = 4, kRounds = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop changes it while threads run; the rest is captured by reference
    // and outlives them through the join below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        // Values differ across threads and rounds: thread 2 in round 7 writes 2007. The read back
        // overwrites v unchecked, as another thread may have written in between.
        int64_t v = t * 1000 + i;
        EXPECT_EQ(WriteRegister(&port, camera, 0x10, reinterpret_cast<uint8_t*>(&v), 8, 200), 0);
        EXPECT_EQ(ReadRegister(&port, camera, 0x10, reinterpret_cast<uint8_t*>(&v), 8, 200), 0);
      }
    });
  }
  // The port has no lock of its own, so written may be inspected only after every thread has
  // ended.
  for (auto& t : threads) t.join();
  // One command per WriteRegister, 4 * 50 = 200; a read that sent a command would raise the count.
  EXPECT_EQ(port.written.size(), static_cast<size_t>(kThreads * kRounds));
  for (const auto& w : port.written) EXPECT_EQ(w.substr(0, 2), "e=");
}

}  // namespace
}  // namespace regbridge
