// Central-line results: frames that carry packed 11-byte records of two
// results each, decoded into _vorn_central_info entries and queued per frame.
#pragma once

#include <concurrentqueue/concurrentqueue.h>

#include <array>
#include <cstdint>
#include <memory>

namespace zun_cxp {

struct _vorn_central_info {
  uint32_t first;
  uint32_t second;
  uint32_t third;
  uint32_t frame;
  uint8_t reserved[16];
};
static_assert(sizeof(_vorn_central_info) == 32);

class CentralLineController {
 public:
  struct CentralLineControllerQueueTrait : moodycamel::ConcurrentQueueDefaultTraits {
    static constexpr size_t BLOCK_SIZE = 16384;
    static constexpr size_t INITIAL_IMPLICIT_PRODUCER_HASH_SIZE = 1;
    static constexpr size_t IMPLICIT_INITIAL_INDEX_SIZE = 1024;
  };
  using Queue = moodycamel::ConcurrentQueue<_vorn_central_info, CentralLineControllerQueueTrait>;
  static constexpr uint32_t kStage = 16384;

  explicit CentralLineController(size_t poolBlocks = 1024);

  // Decodes one piece of a buffer; returns the bytes consumed.
  uint32_t ParseRecords(const uint8_t* data, uint32_t length, uint32_t* count, bool* frameEnd);
  void Reset();

  int32_t FrameNumber() const { return frameNumber_; }
  Queue& Results() { return *queue_; }
  // Delivery state of the central-line message being handled.
  uint32_t publishedFrame = 0;
  uint32_t pendingCount = 0;

 private:
  void Flush();

  uint32_t staged_ = 0;
  uint32_t frameResults_ = 0;
  uint8_t partialLength_ = 0;
  uint8_t partial_[11] = {};
  int32_t frameNumber_ = -1;
  uint32_t zeroRun_ = 0;
  std::unique_ptr<Queue> queue_;
  std::unique_ptr<std::array<_vorn_central_info, kStage>> stage_;
};

}  // namespace zun_cxp
