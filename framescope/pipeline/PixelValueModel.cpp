/*
 * Presents the pixels of the shared current frame as a flat table and turns one pixel into text
 * whenever a view asks for a cell. updateFromFrame copies the frame's size and format into the
 * model under the frame lock, and the structural methods answer from that copy alone. data goes
 * back to the live frame, which may have been replaced since, and compares it with the copy before
 * reading a pixel.
 */
#include "PixelValueModel.h"

#include <cstdio>

#include "ImageBuffer.h"

void Model::setDecimal(bool value) {
  beginResetModel();
  decimal = value ? 1 : 0;
  endResetModel();
}

void Model::updateFromFrame() {
  beginResetModel();
  {
    QReadLocker lock(&frameLock);
    // Without a frame the table stays empty.
    columns = currentFrame ? currentFrame->width : 0;
    rows = currentFrame ? currentFrame->height : 0;
    channels = currentFrame ? currentFrame->channels : 0;
    bitDepth = currentFrame ? currentFrame->depth : 0;
  }
  // The read lock is released by now, because views may answer the reset by calling data, which
  // takes it again.
  endResetModel();
}

QModelIndex Model::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || row < 0 || row >= rows || column < 0 || column >= columns) return {};
  return createIndex(row, column, quintptr(0));
}

QModelIndex Model::parent(const QModelIndex&) const { return {}; }

int Model::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows; }

int Model::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns; }

bool Model::hasChildren(const QModelIndex& parent) const { return !parent.isValid() && rows >= 1 && columns >= 1; }

Qt::ItemFlags Model::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return QAbstractItemModel::flags(index) | Qt::ItemIsDragEnabled;
}

QVariant Model::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  return QString::asprintf(orientation == Qt::Horizontal ? "Column %d" : "Row %d", section + 1);
}

QVariant Model::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  QReadLocker lock(&frameLock);
  // Clearing first makes a cell that fails the checks below come out as an empty string instead of
  // the previous cell's text.
  textBuffer.fill(0);
  const ImageBuffer* f = currentFrame;
  const int row = index.row(), column = index.column();
  // The frame may have changed since the last refresh: only pixels it still
  // holds, in the format of the refresh, are read.
  const bool formatKnown = (bitDepth == 8 || bitDepth == 16) && (channels == 1 || channels == 3 || channels == 4);
  if (f && formatKnown && f->depth == bitDepth && f->channels == channels && row < f->height && column < f->width) {
    const int bytesPerPixel = channels * bitDepth / 8;
    // With three 16-bit channels a pixel takes 6 bytes, so row 2, column 10 at a step of 4096
    // starts at 8192 + 60 = 8252.
    const size_t at = static_cast<size_t>(row) * f->step + static_cast<size_t>(column) * bytesPerPixel;
    if (!f->isEmpty() && f->step >= f->width * bytesPerPixel && at + bytesPerPixel <= f->byteSize) {
      const uint8_t* p = f->data + at;
      // 16-bit samples are stored low byte first: bytes 0x34 0x12 give 0x1234, shown as 4660 or
      // 1234.
      auto channel = [&](int c) { return bitDepth == 8 ? int(p[c]) : int(p[2 * c] | (p[2 * c + 1] << 8)); };
      const char* one = decimal ? "%d" : "%x";
      const char* three = decimal ? "%d %d %d" : "%x %x %x";
      const char* four = decimal ? "%d %d %d %d" : "%x %x %x %x";
      // The longest text, four 16-bit decimal values, has 23 characters and fits the 32-byte
      // buffer with its terminator.
      char* out = textBuffer.data();
      if (channels == 1)
        std::snprintf(out, textBuffer.size(), one, channel(0));
      else if (channels == 3)
        std::snprintf(out, textBuffer.size(), three, channel(2), channel(1), channel(0));
      else
        std::snprintf(out, textBuffer.size(), four, channel(2), channel(1), channel(0), channel(3));
    }
  }
  return QString::fromLatin1(textBuffer.data());
}
