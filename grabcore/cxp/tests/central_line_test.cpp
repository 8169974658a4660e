/*
 * Feeds hand-packed 11-byte records to a central-line parser in arbitrary pieces and checks what
 * it reports. Each record yields two results, and four all-zero records in a row close a frame.
 * Parser state carries over between calls, so the pieces must arrive in order.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "CentralLineController.h"

using namespace zun_cxp;

namespace {
// Fields are packed least significant bit first with no padding: a2 starts at bit 13, which is bit
// 5 of byte 1.
void Pack(uint8_t* out, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t b1, uint32_t b2, uint32_t b3) {
  struct F {
    uint32_t v, shift, width;
  } f[] = {{a1, 0, 13}, {a2, 13, 23}, {a3, 36, 8}, {b1, 44, 13}, {b2, 57, 23}, {b3, 80, 8}};
  std::memset(out, 0, 11);
  for (auto& x : f)
    for (uint32_t i = 0; i < x.width; ++i)
      if (x.v >> i & 1) out[(x.shift + i) / 8] |= uint8_t(1u << ((x.shift + i) % 8));
}
}  // namespace

TEST(CentralLine, RecordsSplitOverPiecesDecodeOnceAndFourFillersEndAFrame) {
  CentralLineController c(1);
  std::vector<uint8_t> buf(11 * 3 + 44 + 5, 0);
  Pack(&buf[0], 1, 2, 3, 4, 5, 6);
  Pack(&buf[11], 8191, 0x7FFFFF, 255, 0, 0, 0);  // second half zero: still two results
  Pack(&buf[22], 7, 8, 9, 10, 11, 12);
  uint32_t count = 0;
  bool end = false;
  // First piece ends inside the second record.
  EXPECT_EQ(c.ParseRecords(buf.data(), 16, &count, &end), 16u);
  EXPECT_FALSE(end);
  // Bytes 11 to 15 were consumed by the previous call, so the second record decodes only if the
  // parser kept them.
  uint32_t used = c.ParseRecords(buf.data() + 16, static_cast<uint32_t>(buf.size() - 16), &count, &end);
  EXPECT_TRUE(end);
  EXPECT_EQ(count, 6u);
  EXPECT_EQ(16 + used, buf.size());  // zeros after the end are skipped
  EXPECT_EQ(c.FrameNumber(), 0);
  _vorn_central_info out[8];
  ASSERT_EQ(c.Results().try_dequeue_bulk(out, 8), 6u);
  EXPECT_EQ(out[2].first, 8191u);
  EXPECT_EQ(out[2].second, 0x7FFFFFu);
  EXPECT_EQ(out[2].third, 255u);
  EXPECT_EQ(out[3].first, 0u);
  EXPECT_EQ(out[5].third, 12u);
  EXPECT_EQ(out[5].frame, 0u);
}

TEST(CentralLine, ThreeFillersDoNotEndAFrameAndFillerOnlyReportsNothing) {
  CentralLineController c(1);
  std::vector<uint8_t> buf(11 + 33, 0);
  Pack(&buf[0], 1, 1, 1, 1, 1, 1);
  uint32_t count = 0;
  bool end = false;
  c.ParseRecords(buf.data(), static_cast<uint32_t>(buf.size()), &count, &end);
  EXPECT_FALSE(end);
  std::vector<uint8_t> zeros(11, 0);
  // Completes the run of four begun by the 33 zero bytes above.
  c.ParseRecords(zeros.data(), 11, &count, &end);
  EXPECT_TRUE(end);
  EXPECT_EQ(count, 2u);
  // Eight fillers with no record before them must neither end a frame nor advance its number.
  std::vector<uint8_t> filler(88, 0);
  c.ParseRecords(filler.data(), 88, &count, &end);
  EXPECT_FALSE(end);
  EXPECT_EQ(c.FrameNumber(), 0);
  c.Reset();
  EXPECT_EQ(c.FrameNumber(), -1);
}
