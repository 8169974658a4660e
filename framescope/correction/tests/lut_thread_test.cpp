// The table transfer thread against Aravis' fake camera with correction
// features: whole tables and single entries go to the camera's registers and
// come back, a failing entry asks and the run ends as a success whatever the
// answer, a sorted table is written entry by entry to the entries' own indexes.
// clang-format off
#include "correction_camera.h"  // first: Qt's "signals" keyword breaks Aravis' headers
// clang-format on

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "LutThread.h"
#include "ViewerGlobals.h"
#include "ZunFrameGrabber.h"

namespace {

using correctiontest::CorrectionCamera;

class LutThreadTest : public correctiontest::CameraTest {
 protected:
  void TearDown() override {
    thread_.stop();
    CameraTest::TearDown();
  }
  // Runs one transfer and gives its result.
  bool Run(bool read) {
    QSignalSpy readDone(&thread_, &LutThread::signal_read_thread_exit);
    QSignalSpy writeDone(&thread_, &LutThread::signal_write_thread_exit);
    read ? thread_.startRead() : thread_.startWrite();
    QSignalSpy& done = read ? readDone : writeDone;
    EXPECT_TRUE(done.wait(60000));
    thread_.wait();
    return !done.isEmpty() && done.first().at(0).toBool();
  }
  // Answers the thread's questions from the list, "no" once it runs out.
  void Answer(std::vector<bool> answers) {
    answers_ = std::move(answers);
    QObject::connect(
        &thread_, &LutThread::signal_messagebox, &thread_,
        [this](const QString& q) {
          questions_.push_back(q);
          eventsDuringRun_ = eventsDuringRun_ || g_featureEventsEnabled;
          thread_.continueAnswer =
              questions_.size() <= answers_.size() && answers_[questions_.size() - 1];
        },
        Qt::DirectConnection);
  }

  LutTables tables_;
  LutThread thread_{&tables_};
  std::vector<bool> answers_;
  std::vector<QString> questions_;
  bool eventsDuringRun_ = false;  // the camera panel's feature events were on during a question
};

TEST_F(LutThreadTest, LookupTableRoundTrip) {
  const CorrectionCamera& camera = CorrectionCamera::Get();
  for (int i = 0; i < 4096; ++i) {
    tables_.lutIndex.push_back(i);
    tables_.lutValue.push_back((i * 7 + 3) % 4096);
  }
  thread_.tableKind = 0;
  ASSERT_TRUE(Run(false));
  EXPECT_EQ(camera.Read(correctiontest::kLutBase + 4 * 4095), (4095u * 7 + 3) % 4096);

  tables_.lutIndex.clear();
  tables_.lutValue.clear();
  QSignalSpy range(&thread_, &LutThread::signal_progress_range);
  ASSERT_TRUE(Run(true));
  ASSERT_EQ(range.size(), 2);
  EXPECT_EQ(range.at(0).at(0).toInt(), 100);
  EXPECT_EQ(range.at(1).at(0).toInt(), 4096);
  ASSERT_EQ(tables_.lutValue.size(), 4096u);
  ASSERT_EQ(tables_.lutIndex.size(), 4096u);
  for (int i : {0, 1, 2048, 4095}) {
    EXPECT_EQ(tables_.lutIndex[static_cast<size_t>(i)], i);
    EXPECT_EQ(tables_.lutValue[static_cast<size_t>(i)], (i * 7 + 3) % 4096);
  }
}

// The user who was asked decides: a stop after a failed entry, and a cancel,
// end the run as a success (only a table that cannot be moved at all fails).
TEST_F(LutThreadTest, AFailedEntryAsksAndTheRunStillSucceeds) {
  g_openDeviceKind = 1;  // a Camera Link camera: "FFCIndex" and a read-only "FFCValue"
  tables_.flatField.setRecords({{4, 5, 0}, {6, 7, 0}});
  thread_.tableKind = 2;
  Answer({true, false});  // retry once, then stop
  EXPECT_TRUE(Run(false));
  ASSERT_EQ(questions_.size(), 2u);
  EXPECT_EQ(questions_[0], "Set index=4 data=5 failure,Whether or not to continue?");
  EXPECT_EQ(questions_[1], questions_[0]);  // the same entry again
  EXPECT_FALSE(eventsDuringRun_) << "the panel ignores feature events while the table moves";
  EXPECT_TRUE(g_featureEventsEnabled) << "and takes them again after it";

  LanguageType = 0;
  questions_.clear();
  EXPECT_TRUE(Run(false));
  ASSERT_FALSE(questions_.empty());
  EXPECT_EQ(questions_[0], QString::fromUtf8("设置索引为4,数据为5失败,是否继续?"));
  LanguageType = 1;
  g_openDeviceKind = 7;

  // A cancel before the first entry.
  tables_.lutIndex = {0};
  tables_.lutValue = {1};
  thread_.tableKind = 0;
  QObject::connect(
      &thread_, &LutThread::signal_progress_range, &thread_,
      [this](int n) {
        if (n == 1) thread_.running = false;
      },
      Qt::DirectConnection);
  QSignalSpy progress(&thread_, &LutThread::signal_progress_value);
  EXPECT_TRUE(Run(false));
  EXPECT_EQ(progress.size(), 1) << "no entry was sent";
}

TEST_F(LutThreadTest, SortedFlatFieldGoesToItsOwnIndexes) {
  const CorrectionCamera& camera = CorrectionCamera::Get();
  tables_.flatField.setRecords({{5, 50, 0}, {2, 20, 0}, {9, 90, 0}});
  tables_.flatField.sortRecords(2, false);  // by data, highest first
  ASSERT_EQ(tables_.flatField.records().front().first, 9);
  thread_.tableKind = 2;
  ASSERT_TRUE(Run(false));
  for (uint32_t i : {2u, 5u, 9u})
    EXPECT_EQ(camera.Read(correctiontest::kFlatBase + 4 * i), i * 10) << i;

  camera.Write(0x1010, 10);  // FlatFieldCount
  ASSERT_TRUE(Run(true));
  const std::vector<DataRecord> records = tables_.flatField.records();
  ASSERT_EQ(records.size(), 10u);
  EXPECT_EQ(records[5].first, 5);
  EXPECT_EQ(records[5].second, 50);
  EXPECT_EQ(records[5].status, 1);

  // One entry: index 7 gets 77 and is reported.
  QSignalSpy reported(&thread_, &LutThread::signal_read_write_success);
  thread_.points = {QPoint(7, 77)};
  ASSERT_TRUE(Run(false));
  EXPECT_EQ(camera.Read(correctiontest::kFlatBase + 28), 77u);
  ASSERT_EQ(reported.size(), 1);
  EXPECT_EQ(reported.at(0).at(2).toPoint(), QPoint(7, 77));
  EXPECT_TRUE(thread_.points.empty());
}

TEST_F(LutThreadTest, DefectListRoundTrip) {
  const CorrectionCamera& camera = CorrectionCamera::Get();
  camera.Write(correctiontest::kDefectTotal, 0);
  QSignalSpy announced(&thread_, &LutThread::signal_update_feature_property);
  thread_.tableKind = 1;
  ASSERT_TRUE(Run(true));  // an empty list reads as success
  EXPECT_EQ(tables_.defects.recordCount(), 0u);
  ASSERT_EQ(announced.size(), 2);
  EXPECT_EQ(announced.at(0).at(0).toString(), "DefectPixelTotal");
  EXPECT_EQ(announced.at(1).at(0).toString(), "DefectPixelSelect");

  std::vector<QPoint> reported;
  QObject::connect(
      &thread_, &LutThread::signal_read_write_success, &thread_,
      [&](bool, bool ok, QPoint p) {
        CorrectionCamera::Get().Commit();
        if (ok) reported.push_back(p);
      },
      Qt::DirectConnection);
  tables_.defects.setRecords({{10, 20, 0}, {30, 40, 0}, {1023, 7, 0}});
  ASSERT_TRUE(Run(false));
  EXPECT_EQ(reported, (std::vector<QPoint>{{10, 20}, {30, 40}, {1023, 7}}));
  EXPECT_EQ(camera.Read(correctiontest::kDefectTotal), 3u);

  tables_.defects.setRecords({});
  ASSERT_TRUE(Run(true));
  const std::vector<DataRecord> records = tables_.defects.records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2].first, 1023);
  EXPECT_EQ(records[2].second, 7);
  EXPECT_EQ(records[2].status, 0);
}

TEST_F(LutThreadTest, ImpossibleTableSizeFailsAtOnce) {
  g_openDeviceKind =
      3;  // a GigE Vision board's camera moves its flat field with "FlatField" features
  CorrectionCamera::Get().Write(0x1010, 0x7FFFFFFF);  // a count no table has
  thread_.tableKind = 2;
  EXPECT_FALSE(Run(true));
  EXPECT_TRUE(g_featureEventsEnabled);
}

}  // namespace
