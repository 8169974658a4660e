// The two-thread frame copy: every byte of every piece lands where it
// belongs, whatever the pieces' sizes and where the halfway cut falls.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "context.h"

namespace {

using tarseldrv::FrameCopier;
using tarseldrv::kMiB;

struct Layout {
  const char* name;
  std::vector<uint64_t> lengths;  // piece lengths, laid end to end
};

class Copier : public ::testing::TestWithParam<Layout> {};

TEST_P(Copier, EveryPieceArrivesWhole) {
  const auto& lengths = GetParam().lengths;
  const uint64_t total = std::accumulate(lengths.begin(), lengths.end(), uint64_t{0});
  // Unaligned ends on both sides, and a guard byte after the target.
  std::vector<uint8_t> source(total + 3), target(total + 8, 0xEE);
  for (uint64_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 131 + (i >> 12));
  FrameCopier copier;
  for (int round = 0; round < 2; ++round) {  // the second thread is reused
    std::fill(target.begin(), target.end(), 0xEE);
    std::vector<FrameCopier::Piece> pieces;
    uint64_t at = 0;
    for (uint64_t n : lengths) {
      pieces.push_back({target.data() + 5 + at, source.data() + 3 + at, n});
      at += n;
    }
    copier.Copy(pieces);
    for (uint64_t i = 0; i < total; ++i)
      ASSERT_EQ(target[5 + i], source[3 + i]) << "byte " << i << " round " << round;
    EXPECT_EQ(target[4], 0xEE);
    EXPECT_EQ(target[5 + total], 0xEE);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, Copier,
    ::testing::Values(Layout{"Small", {100, 70000}},
                      Layout{"OneLargePiece", {4 * kMiB + 17}},
                      Layout{"CutInsideAPiece", {kMiB, 3 * kMiB + 5, 9}},
                      Layout{"CutOnAPieceBoundary", {kMiB, kMiB, kMiB, kMiB}},
                      Layout{"TinyPiecesAroundTheCut", {2 * kMiB - 1, 1, 1, 2 * kMiB}}),
    [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

}  // namespace
