// The pixel value table's model over the current frame.
#include <gtest/gtest.h>

#include "ImageBuffer.h"
#include "PixelValueModel.h"

namespace {

// Publishes a one-pixel-wide frame of the given format for one case.
class PixelValues : public ::testing::Test {
 protected:
  // Makes frame_ the current frame. The fixture keeps ownership; currentFrame only points to it.
  void Publish(int width, int height, int bitDepth, int channels, std::vector<uint8_t> pixels) {
    // Formats the record cannot hold stand as an 8-bit image of the same bytes.
    const bool known = (bitDepth == 8 || bitDepth == 16) && (channels == 1 || channels == 3 || channels == 4);
    // For an unknown format the width becomes the byte count, so two bytes of a 10-bit pixel still
    // fit the buffer.
    frame_.create(known ? width : static_cast<int>(pixels.size()), height, known ? bitDepth : 8, known ? channels : 1);
    std::copy(pixels.begin(), pixels.end(), frame_.data);
    // Puts the case's own format back after the allocation, so the model meets the unsupported
    // one.
    frame_.depth = bitDepth;
    frame_.channels = channels;
    QWriteLocker lock(&frameLock);
    currentFrame = &frame_;
  }
  void TearDown() override {
    // Clears the shared pointer before frame_ is destroyed with the fixture.
    QWriteLocker lock(&frameLock);
    currentFrame = nullptr;
  }
  QString Cell(int row, int column) { return model_.data(model_.index(row, column)).toString(); }
  ImageBuffer frame_;
  Model model_;
};

}  // namespace

TEST_F(PixelValues, FormatsByDepthAndChannels) {
  struct Case {
    int bitDepth, channels;
    std::vector<uint8_t> bytes;
    const char *decimal, *hex;
  };
  // 16-bit samples have the low byte first: 34 12 is 0x1234, or 4660. Colours are shown with the
  // first and third channels swapped, so 10, 20, 30 reads "30 20 10", and a fourth channel stays
  // last. Hex has no leading zeros, and unsupported formats give empty cells.
  for (const Case& c : {Case{8, 1, {200}, "200", "c8"}, Case{16, 1, {0x34, 0x12}, "4660", "1234"},
                        Case{8, 3, {10, 20, 30}, "30 20 10", "1e 14 a"}, Case{8, 4, {1, 2, 3, 4}, "3 2 1 4", "3 2 1 4"},
                        Case{16, 3, {1, 0, 2, 0, 0, 1}, "256 2 1", "100 2 1"},
                        Case{16, 4, {0xFF, 0xFF, 0, 0, 0, 0, 9, 0}, "0 0 65535 9", "0 0 ffff 9"},
                        Case{8, 2, {1, 2}, "", ""}, Case{10, 1, {1, 2}, "", ""}}) {
    SCOPED_TRACE(std::to_string(c.bitDepth) + "/" + std::to_string(c.channels));
    Publish(1, 1, c.bitDepth, c.channels, c.bytes);
    model_.setDecimal(true);
    model_.updateFromFrame();
    EXPECT_EQ(Cell(0, 0), c.decimal);
    // Takes effect on the next read of a cell, without another updateFromFrame.
    model_.setDecimal(false);
    EXPECT_EQ(Cell(0, 0), c.hex);
  }
}

TEST_F(PixelValues, GeometryHeadersAndFrameChanges) {
  EXPECT_EQ(model_.rowCount(), 0);
  model_.updateFromFrame();
  EXPECT_FALSE(model_.hasChildren()) << "no frame, no cells";
  Publish(3, 2, 8, 1, {1, 2, 3, 4, 5, 6});
  model_.updateFromFrame();
  EXPECT_EQ(model_.rowCount(), 2);
  EXPECT_EQ(model_.columnCount(), 3);
  // Row 1, column 2 is byte 1 * 3 + 2 = 5 counted from zero, which holds 6.
  EXPECT_EQ(Cell(1, 2), "6");
  EXPECT_FALSE(model_.index(2, 0).isValid());
  EXPECT_EQ(model_.headerData(0, Qt::Horizontal).toString(), "Column 1");
  EXPECT_EQ(model_.headerData(0, Qt::Vertical).toString(), "Row 1");
  EXPECT_FALSE(model_.headerData(0, Qt::Vertical, Qt::ToolTipRole).isValid());
  EXPECT_TRUE(model_.flags(model_.index(0, 0)) & Qt::ItemIsDragEnabled);
  // A smaller frame before the next refresh: cells outside it read nothing.
  Publish(1, 1, 8, 1, {7});
  // The model still has 2 rows and 3 columns, so both indexes are valid, but the values come from
  // the frame that is current now.
  EXPECT_EQ(Cell(0, 0), "7");
  EXPECT_EQ(Cell(1, 2), "");
  {
    // The block releases the lock before Cell reads through the model again.
    QWriteLocker lock(&frameLock);
    currentFrame = nullptr;
  }
  EXPECT_EQ(Cell(0, 0), "");
}
