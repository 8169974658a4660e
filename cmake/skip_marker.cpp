// Linked into every test program: a run whose cases were skipped on purpose
// (GTEST_SKIP) and that had no failure prints a marker line, the one output by
// which ctest counts a case as skipped. A fixture whose suite set-up fails
// also leaves its cases "skipped" in the test framework's output; without the
// marker, and with the failing exit status, ctest counts it as failed.
#include <gtest/gtest.h>

#include <cstdio>

namespace {

class SkipMarker : public ::testing::EmptyTestEventListener {
  void OnTestProgramEnd(const ::testing::UnitTest& run) override {
    if (run.Passed() && run.skipped_test_count() > 0) {
      std::printf("vorn: skipped on purpose\n");
      std::fflush(stdout);
    }
  }
};

const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new SkipMarker);
  return true;
}();

}  // namespace
