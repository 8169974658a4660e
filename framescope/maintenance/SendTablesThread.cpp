/*
 * Sends the CSV tables to the camera in a thread of its own and reports through signals: progress
 * counts finished tables from 0 to 8, and signalMessage carries the outcome. sendTables stops at
 * the first failure, leaving entries already written in place and the done register untouched. run
 * emits signalThreadExit after success and failure alike.
 */
#include "SendTablesThread.h"

#include <QFile>

#include <cstdio>
#include <cstring>

#include "ZunFrameGrabber.h"

namespace {

constexpr uint64_t kIndexRegister = 0xA870, kDataRegister = 0xA874, kDoneRegister = 0xA878;

// The message of each case in English and Chinese; the Chinese text is shown
// when the viewer's language is 0.
struct Text {
  const char* english;
  const char* chinese;
};
constexpr Text kMissing{"File %d.csv does not exist", "文件 %d.csv 不存在"};
constexpr Text kShort{"%d.csv，Error code:0xF002", "%d.csv，Error code:0xF002"};
constexpr Text kIndexWrite{"Write address : 0XA870，value %u error", "写入地址: 0XA870, 值 %u 错误"};
constexpr Text kDataWrite{"Write address : 0XA874，value %u error", "写入地址: 0XA874, 值 %u 错误"};
constexpr Text kReadBack{"Read address : 0XA874 error", "读取地址 : 0XA874 错误"};
constexpr Text kDiffers{"0xF003", "0xF003"};
constexpr Text kDoneWrite{"Write address : 0XA878，value %u error", "写入地址: 0XA878, 值 %u 错误"};
constexpr Text kAllSent{"Write tables ok", "写入表单成功"};

QString format(const Text& text, unsigned value = 0) {
  return QString::asprintf(LanguageType == 0 ? text.chinese : text.english, value);
}

// The table file of a number, relative to the current directory.
QString tablePath(int number) {
  return QStringLiteral(".\\SeperateCoding\\%1.csv").arg(number).replace(QChar('\\'), QChar('/'));
}

// unique_ptr skips the deleter for a null pointer, so a failed fopen does not reach fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// One line of at most 259 characters; false at the end of the file or for a longer line.
bool readLine(std::FILE* file, char (&line)[261]) {
  if (!std::fgets(line, sizeof line, file)) return false;
  const size_t n = std::strlen(line);
  // A full buffer holds 260 characters: 259 plus the line feed pass, while 260 without one mean a
  // longer line.
  return n <= 259 || line[259] == '\n';
}

}  // namespace

SendTablesThread::SendTablesThread(QObject* parent) : QThread(parent), camera_(std::make_unique<CameraAccess>()) {}

SendTablesThread::~SendTablesThread() { wait(); }

void SendTablesThread::run() {
  sendTables();
  emit signalThreadExit();
}

void SendTablesThread::sendTables() {
  auto write = [this](uint64_t address, uint32_t value) { return camera_->portWrite(address, &value, 4) == 0; };
  bool keepGoing = true;
  emit signalProgressValue(0);
  for (int t = 0; t < 8 && keepGoing; ++t) {
    const int number = t + 1;
    emit signalProgressValue(t);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(QFile::encodeName(tablePath(number)).constData(), "r"));
    if (!file) {
      emit signalMessage(format(kMissing, static_cast<unsigned>(number)));
      return;
    }
    char line[261];
    // The header line is read and dropped; an empty file is reported as short at entry 0.
    const bool headerRead = readLine(file.get(), line);
    for (uint32_t i = 0; i < 256; ++i) {
      if (!headerRead || !readLine(file.get(), line)) {
        emit signalMessage(format(kShort, static_cast<unsigned>(number)));
        keepGoing = false;
        break;
      }
      int first = 0, second = 0;
      std::sscanf(line, "%d,%d", &first, &second);
      const uint32_t data = static_cast<uint32_t>(second) * 65536u + static_cast<uint32_t>(first);
      // For i = 3 in 3.csv this gives 3 * 65536 + 2 = 196610, as tables count from 0 here.
      const uint32_t index = i * 65536u + static_cast<uint32_t>(t);
      const Text* failure = nullptr;
      uint32_t readBack = 0;
      // Each step runs only if the one before succeeded; portWrite and portRead return 0 on
      // success.
      if (!write(kIndexRegister, index))
        failure = &kIndexWrite;
      else if (!write(kDataRegister, data))
        failure = &kDataWrite;
      else if (camera_->portRead(kDataRegister, &readBack, 4) != 0)
        failure = &kReadBack;
      else if (readBack != data)
        failure = &kDiffers;
      if (failure) {
        emit signalMessage(format(*failure, failure == &kIndexWrite ? index : data));
        keepGoing = false;
        break;
      }
    }
  }
  if (!keepGoing) return;
  emit signalMessage(write(kDoneRegister, 0) ? format(kAllSent) : format(kDoneWrite, 0));
  // Sent even if the last write failed; the message tells the two outcomes apart.
  emit signalProgressValue(8);
}
