// The camera library against Aravis' fake GigE Vision camera: scan, records,
// every feature kind of its description, configuration files, register port,
// streams, persistent IP, and the force-IP command as tshark decodes it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "fake_camera.h"

using namespace vornctest;

namespace {

// Serves any getter of this shape, such as the category and the value as text. A failed call comes
// back as a marker that no expectation uses, so it shows up as a mismatch and not as an empty
// text.
std::string Text(ZUN_FEATURE f, ZUN_STATUS (*get)(ZUN_FEATURE, char*, uint32_t*)) {
  char text[256];
  uint32_t size = sizeof text;
  return get(f, text, &size) == 0 ? std::string(text) : std::string("<failed>");
}

// Ties a feature handle to a scope, so that it is freed even when a failed ASSERT leaves the test
// early. The constructor cannot report failure, so the result stays in status for the test to
// check before it uses the handle.
struct Feature {
  explicit Feature(ZUN_DEVICE device, const char* name) { status = ZunDevAllocFeature(device, name, &handle); }
  ~Feature() { if (handle) ZunDevFreeFeature(handle); }
  ZUN_FEATURE handle = nullptr;
  ZUN_STATUS status;
};

// A status holds its module from bit 20 up and its error below. Masking to the low 16 bits lets a
// test compare the error without tying itself to the module that raised it.
int Code(ZUN_STATUS s) { return s & 0xFFFF; }

}  // namespace

TEST(VorncText, CopiesAreBoundedByTheInOutSize) {
  // A status text copied into buffers of several capacities.
  struct Case {
    uint32_t capacity;
    bool ok;
    const char* expected;
  };
  const ZUN_STATUS status = (ZUN_MODULE_FEATURE << 20) | ZUN_ERR_READ_ONLY;  // "ReadOnly", module "Feature"
  // "ReadOnly" has 8 characters and needs 9 bytes with its terminator. 9 therefore just fits, 8
  // keeps "ReadOnl" and the terminator and reports an error, and 1 leaves room for the terminator
  // alone.
  for (const Case& c : {Case{128, true, "ReadOnly"}, Case{9, true, "ReadOnly"}, Case{8, false, "ReadOnl"},
                        Case{1, false, ""}}) {
    char name[16];
    // Filling with a known letter makes a write beyond the stated capacity visible in the check
    // further down.
    std::memset(name, 'x', sizeof name);
    uint32_t size = c.capacity;
    char description[128], module[128];
    uint32_t dsize = sizeof description, msize = sizeof module;
    const ZUN_STATUS s = ZunManGetStatusText(status, name, &size, description, &dsize, module, &msize);
    EXPECT_EQ(s == 0, c.ok) << c.capacity;
    EXPECT_STREQ(name, c.expected) << c.capacity;
    EXPECT_EQ(size, 9u) << "the needed size comes back";
    // The byte just after the capacity exists only when the capacity is below the array's 16
    // bytes, so the 128 case has nothing to look at here.
    if (c.capacity < sizeof name) {
      EXPECT_EQ(name[c.capacity], 'x') << "wrote past the caller's size";
    }
    // This holds in the failing cases too: a name buffer that is too short does not keep the other
    // texts from being filled.
    EXPECT_STREQ(module, "Feature");
  }
  uint32_t zero = 0;
  char module[16];
  uint32_t msize = sizeof module;
  // With null texts and a size of 0 there is no room even for a terminator, so the call must
  // report an error, although the module buffer is usable.
  EXPECT_NE(ZunManGetStatusText(0, nullptr, &zero, nullptr, &zero, module, &msize), 0);
}

TEST(VorncManager, ScanRequiresInitialisation) {
  // An earlier case in the same process may have initialised the library, so it is shut down first
  // to reach the state under test.
  ZunManTerminate();
  uint32_t count = 7;
  EXPECT_EQ(Code(ZunManGetDeviceCount(&count)), ZUN_ERR_NOT_INITIALIZED);
  ZUN_DEVICE device = nullptr;
  EXPECT_NE(ZunDevOpen(0, 4, &device), 0);
  EXPECT_EQ(device, nullptr);
}

TEST(VorncManager, ScanFindsTheFakeCameraWithItsRecords) {
  // The helper initialises the library again, so this case also works right after the one above
  // has terminated it.
  const int index = ScanForFakeCamera();
  ASSERT_GE(index, 0);
  ZUN_DEVICE_INFO info{};
  ASSERT_EQ(ZunManGetDeviceInfo(index, &info), 0);
  EXPECT_STREQ(info.interfaceType, "GigEVision");
  EXPECT_STREQ(info.manufacturer, "Aravis");
  ZUN_GIGE_DEVICE_INFO gige{};
  ASSERT_EQ(ZunManGetGigEDeviceInfo(index, &gige), 0);
  EXPECT_STREQ(gige.ip, "127.0.0.1");
  EXPECT_STREQ(gige.hostIp, "127.0.0.1");
  EXPECT_STREQ(gige.hostMask, "255.0.0.0");
  EXPECT_STREQ(gige.netInterface, "lo");
  ZUN_U3V_DEVICE_INFO u3v{};
  // The record calls for other transports must fail for this index and not hand back an empty
  // record as if it were valid.
  EXPECT_NE(ZunManGetU3VDeviceInfo(index, &u3v), 0) << "a GigE Vision camera has no USB record";
  ZUN_CL_DEVICE_INFO cl{};
  EXPECT_NE(ZunManGetCLDeviceInfo(index, &cl), 0);
  uint32_t count = 0;
  ASSERT_EQ(ZunManGetDeviceCount(&count), 0);
  // Indexes run from 0 to count - 1, so count itself is the first one to be refused.
  EXPECT_EQ(Code(ZunManGetDeviceInfo(count, &info)), ZUN_ERR_INVALID_ID);
}

using VorncDevice = FakeCameraTest;

// Walks the list by index and opens each entry by its name, which shows that every listed name can
// also be allocated. Kind and category are collected first and compared afterwards, so the test
// does not depend on the order of the list.
TEST_F(VorncDevice, ListsFeaturesWithCategoriesAndKinds) {
  uint32_t count = 0;
  ASSERT_EQ(ZunDevGetFeatureCount(device_, &count), 0);
  std::map<std::string, std::pair<std::string, int>> seen;
  for (uint32_t i = 0; i < count; ++i) {
    char name[256];
    uint32_t size = sizeof name;
    ASSERT_EQ(ZunDevGetFeatureName(device_, i, name, &size), 0);
    Feature f(device_, name);
    ASSERT_EQ(f.status, 0) << name;
    int32_t type = 0;
    ASSERT_EQ(ZunFeatureGetType(f.handle, &type), 0) << name;
    seen[name] = {Text(f.handle, ZunFeatureGetCategory), type};
  }
  // One feature of each kind the description has, with its category.
  struct Expected {
    const char* name;
    const char* category;
    int kind;
  };
  for (const Expected& e : {Expected{"DeviceVendorName", "DeviceControl", ZUN_FEATURE_STRING},
                            Expected{"Width", "ImageFormatControl", ZUN_FEATURE_INT64},
                            Expected{"PixelFormat", "ImageFormatControl", ZUN_FEATURE_ENUM},
                            Expected{"AcquisitionStart", "AcquisitionControl", ZUN_FEATURE_COMMAND},
                            Expected{"ExposureTimeAbs", "AcquisitionControl", ZUN_FEATURE_FLOAT},
                            Expected{"TestRegister", "Debug", ZUN_FEATURE_INT64}}) {
    // Checked before the lookups below, because operator[] would quietly add an empty entry for a
    // missing name and the failure would then read as a wrong category.
    ASSERT_TRUE(seen.count(e.name)) << e.name;
    EXPECT_EQ(seen[e.name].first, e.category) << e.name;
    EXPECT_EQ(seen[e.name].second, e.kind) << e.name;
  }
  char small[4];
  uint32_t size = sizeof small;
  // The index is one past the last feature. The error must name the range, even though the buffer
  // is only four bytes long.
  EXPECT_EQ(Code(ZunDevGetFeatureName(device_, count, small, &size)), ZUN_ERR_OUT_OF_RANGE);
  // A non-null marker that is never used as a handle. It shows that a failed allocation sets the
  // output to null and does not leave the old pointer in place.
  ZUN_FEATURE missing = reinterpret_cast<ZUN_FEATURE>(1);
  EXPECT_EQ(Code(ZunDevAllocFeature(device_, "NoSuchFeature", &missing)), ZUN_ERR_INVALID_FEATURE);
  EXPECT_EQ(missing, nullptr);
}

// Sends one value through the different ways in: 64-bit, 32-bit, text and by name from the device.
// Each write is read back by another call or type where possible, so the accessors have to agree
// on the same camera register.
TEST_F(VorncDevice, IntegerFeatureReadsLimitsAndWrites) {
  Feature width(device_, "Width");
  ASSERT_EQ(width.status, 0);
  int64_t min = 0, max = 0, inc = 0, value = 0;
  ASSERT_EQ(ZunFeatureGetInt64Min(width.handle, &min), 0);
  ASSERT_EQ(ZunFeatureGetInt64Max(width.handle, &max), 0);
  ASSERT_EQ(ZunFeatureGetInt64Inc(width.handle, &inc), 0);
  EXPECT_LT(min, max);
  EXPECT_GE(inc, 1);
  ASSERT_EQ(ZunFeatureSetInt64(width.handle, 320), 0);
  ASSERT_EQ(ZunFeatureGetInt64(width.handle, &value), 0);
  EXPECT_EQ(value, 320);
  int32_t narrow = 0;
  ASSERT_EQ(ZunFeatureSetInt32(width.handle, 256), 0);
  ASSERT_EQ(ZunFeatureGetInt32(width.handle, &narrow), 0);
  EXPECT_EQ(narrow, 256);
  // The value was written through the feature handle and is read here by name, so both paths must
  // reach the same feature.
  ASSERT_EQ(ZunDevGetInt64(device_, "Width", &value), 0);
  EXPECT_EQ(value, 256);
  EXPECT_EQ(Text(width.handle, ZunFeatureToString), "256");
  ASSERT_EQ(ZunFeatureFromString(width.handle, "512"), 0);
  ASSERT_EQ(ZunDevGetInt64Max(device_, "Width", &value), 0);
  // The limit read by name must equal the one read through the handle.
  EXPECT_EQ(value, max);
  int32_t mode = 0;
  ASSERT_EQ(ZunFeatureGetAccessMode(width.handle, &mode), 0);
  EXPECT_EQ(mode, ZUN_ACCESS_RW);
  // A float read of an integer is refused without touching the value.
  double d = -1;
  EXPECT_EQ(Code(ZunFeatureGetDouble(width.handle, &d)), ZUN_ERR_INCOMPATIBLE_FEATURE);
  EXPECT_EQ(d, -1);
  // The fake camera lives as long as the process, so a width set here is still there for the next
  // case. The test leaves 512 behind whatever it wrote in between.
  ZunFeatureSetInt64(width.handle, 512);
}

// Takes the remaining kinds in turn. For each it checks a successful access and, where the kind
// allows, a refused one together with the error that tells a wrong kind from a read-only feature.
TEST_F(VorncDevice, FloatEnumStringCommandAndRegisterFeatures) {
  Feature exposure(device_, "ExposureTimeAbs");
  ASSERT_EQ(exposure.status, 0);
  double value = 0, min = 0, max = 0;
  ASSERT_EQ(ZunFeatureGetDoubleMin(exposure.handle, &min), 0);
  ASSERT_EQ(ZunFeatureGetDoubleMax(exposure.handle, &max), 0);
  ASSERT_EQ(ZunFeatureSetDouble(exposure.handle, 2000.0), 0);
  ASSERT_EQ(ZunFeatureGetDouble(exposure.handle, &value), 0);
  EXPECT_DOUBLE_EQ(value, 2000.0);
  // Starts at -1, so the check for 0 or more fails if the call returns success without storing
  // anything.
  int64_t precision = -1;
  EXPECT_EQ(ZunFeatureGetDoublePrecision(exposure.handle, &precision), 0);
  EXPECT_GE(precision, 0);

  Feature format(device_, "PixelFormat");
  ASSERT_EQ(format.status, 0);
  uint32_t entries = 0;
  ASSERT_EQ(ZunFeatureGetEnumCount(format.handle, &entries), 0);
  ASSERT_GT(entries, 0u);
  std::vector<std::string> names;
  for (uint32_t i = 0; i < entries; ++i) {
    char text[256];
    uint32_t size = sizeof text;
    ASSERT_EQ(ZunFeatureGetEnumString(format.handle, i, text, &size), 0);
    names.emplace_back(text);
  }
  // Makes sure the entry exists before it is selected, so that a failure of the next line points
  // at the setter and not at the description.
  ASSERT_NE(std::find(names.begin(), names.end(), "Mono8"), names.end());
  ASSERT_EQ(ZunFeatureFromString(format.handle, "Mono8"), 0);
  EXPECT_EQ(Text(format.handle, ZunFeatureToString), "Mono8");
  EXPECT_NE(ZunFeatureFromString(format.handle, "NoSuchFormat"), 0);
  EXPECT_EQ(Text(format.handle, ZunFeatureToString), "Mono8") << "a refused entry changes nothing";

  Feature vendor(device_, "DeviceVendorName");
  EXPECT_EQ(Text(vendor.handle, ZunFeatureToString), "Aravis");
  int32_t mode = 0;
  ASSERT_EQ(ZunFeatureGetAccessMode(vendor.handle, &mode), 0);
  EXPECT_EQ(mode, ZUN_ACCESS_RO);
  // The feature has the right kind for a text, so the refusal must be about access. The read after
  // it shows that the value stayed as it was.
  EXPECT_EQ(Code(ZunFeatureFromString(vendor.handle, "Other")), ZUN_ERR_READ_ONLY);
  EXPECT_EQ(Text(vendor.handle, ZunFeatureToString), "Aravis");
  char text[256];
  uint32_t size = sizeof text;
  ASSERT_EQ(ZunDevToString(device_, "DeviceModelName", text, &size), 0);
  EXPECT_STREQ(text, "Fake");

  Feature trigger(device_, "TriggerSoftware");
  ASSERT_EQ(trigger.status, 0);
  EXPECT_EQ(ZunFeatureExecuteCommand(trigger.handle), 0);
  // A string feature is no command, so the kind is what gets refused here, unlike the read-only
  // error above.
  EXPECT_EQ(Code(ZunFeatureExecuteCommand(vendor.handle)), ZUN_ERR_INCOMPATIBLE_FEATURE);

  Feature reg(device_, "TestRegister");
  ASSERT_EQ(reg.status, 0);
  ASSERT_EQ(ZunFeatureSetInt64(reg.handle, 0x1234), 0);
  int64_t r = 0;
  ASSERT_EQ(ZunFeatureGetInt64(reg.handle, &r), 0);
  EXPECT_EQ(r, 0x1234);
  uint8_t b = 7;
  // An integer register is not converted to a boolean, even though its value could be read as
  // true.
  EXPECT_EQ(Code(ZunFeatureGetBool(reg.handle, &b)), ZUN_ERR_INCOMPATIBLE_FEATURE);
}

// Saves a width of 384, changes it to 128 and loads the file. Getting 384 back can then only come
// from the file. A second, hand-written file checks how loading goes on after a line that fails.
TEST_F(VorncDevice, ConfigurationFileRoundTrip) {
  // Falls back to /tmp when the variable is unset. The folder is created next because saving needs
  // an existing one.
  const std::string path = std::string(getenv("VORN_RUNTIME_DIR") ? getenv("VORN_RUNTIME_DIR") : "/tmp") + "/fake.cfg";
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  int64_t w = 0;
  Feature width(device_, "Width");
  ASSERT_EQ(ZunFeatureSetInt64(width.handle, 384), 0);
  ASSERT_EQ(ZunDevSaveConfigurationToFile(device_, path.c_str()), 0);
  ASSERT_EQ(ZunFeatureSetInt64(width.handle, 128), 0);
  ASSERT_EQ(ZunDevLoadConfigurationFromFile(device_, path.c_str()), 0);
  ASSERT_EQ(ZunFeatureGetInt64(width.handle, &w), 0);
  EXPECT_EQ(w, 384);
  std::ifstream in(path);
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  std::string all((std::istreambuf_iterator<char>(in)), {});
  // The file holds one Name=value line per feature. The newline in the search text keeps a longer
  // number such as 3840 from matching.
  EXPECT_NE(all.find("Width=384\n"), std::string::npos);
  EXPECT_EQ(all.find("DeviceVendorName="), std::string::npos) << "read-only features are not saved";
  { std::ofstream bad(path); bad << "NoSuchFeature=1\nWidth=256\n"; }
  // The error of the first line is returned although the second line is applied, so a caller
  // cannot take a failed load to mean that nothing changed.
  EXPECT_EQ(Code(ZunDevLoadConfigurationFromFile(device_, path.c_str())), ZUN_ERR_INVALID_FEATURE);
  ASSERT_EQ(ZunFeatureGetInt64(width.handle, &w), 0);
  EXPECT_EQ(w, 256) << "lines after a refused one still load";
  EXPECT_NE(ZunDevLoadConfigurationFromFile(device_, "/nonexistent/x.cfg"), 0);
  ZunFeatureSetInt64(width.handle, 512);
}

TEST_F(VorncDevice, PersistentIpReadsBackFromBootstrapRegisters) {
  ASSERT_EQ(ZunGigEDevSetPersistentIpAddress(device_, "192.168.7.42", "255.255.255.0", "192.168.7.1"), 0);
  // Bootstrap registers: persistent IP 0x064C, subnet mask 0x065C, gateway 0x066C.
  struct Case {
    uint64_t address;
    uint32_t expected;
  };
  for (const Case& c : {Case{0x064C, 0xC0A8072A}, Case{0x065C, 0xFFFFFF00}, Case{0x066C, 0xC0A80701}}) {
    uint32_t word = 0;
    ASSERT_EQ(ZunDevPortRead(device_, &word, c.address, 4), 0);
    EXPECT_EQ(word, c.expected) << std::hex << c.address;
  }
  // Three numbers are not taken as a short form of an address: the text must have four.
  EXPECT_EQ(Code(ZunGigEDevSetPersistentIpAddress(device_, "192.168.7", "255.255.255.0", "0.0.0.0")),
            ZUN_ERR_INVALID_PARAMETER);
}

TEST_F(VorncDevice, PortWordsAreLittleEndian) {
  Feature reg(device_, "TestRegister");
  ASSERT_EQ(ZunFeatureSetInt64(reg.handle, 0x11223344), 0);
  uint8_t bytes[4] = {};
  // TestRegister lies at 0x1F0 of the fake camera's register space.
  ASSERT_EQ(ZunDevPortRead(device_, bytes, 0x1F0, 4), 0);
  // The feature was set to 0x11223344, so the lowest byte, 0x44, comes first in the caller's
  // buffer and 0x11 comes last.
  EXPECT_EQ(bytes[0], 0x44);
  EXPECT_EQ(bytes[3], 0x11);
  // The other direction: a word written through the port must read back as the same number through
  // the feature, so reads and writes swap bytes alike.
  const uint32_t word = 0x55667788;
  ASSERT_EQ(ZunDevPortWrite(device_, &word, 0x1F0, 4), 0);
  int64_t v = 0;
  ASSERT_EQ(ZunFeatureGetInt64(reg.handle, &v), 0);
  EXPECT_EQ(v, 0x55667788);
}

// Stream parameters are kept as set and refused out of their range; unset
// ones read as not set.
TEST_F(VorncDevice, StreamParametersAreKeptAndRangeChecked) {
  // The stream needs a first buffer to be allocated at all. It is never started here, so the
  // buffer's size does not have to match the camera's image.
  ZUN_BUFFER buffer = nullptr;
  ASSERT_EQ(ZunBufferNew(64, 64, 0x00080801, &buffer), 0);
  ZUN_STREAM stream = nullptr;
  ASSERT_EQ(ZunDevAllocStream(device_, 0, buffer, &stream), 0);
  const auto code = [](ZUN_STATUS s) { return s & 0xFFFF; };
  int64_t value = 0;
  EXPECT_EQ(code(ZunStreamGetPrm(stream, ZUN_STREAM_PACKET_RESEND_TIMEOUT, &value)), ZUN_ERR_NOT_INITIALIZED);
  // Zero is a valid resend count but not a valid resend time-out or window. 1 << 32 is the first
  // value that no longer fits 32 bits. The delivered count belongs to the stream itself, so
  // setting it is an invalid parameter and not a range error.
  const struct {
    uint32_t id;
    int64_t value;
    int code;
  } cases[] = {
      {ZUN_STREAM_START_MODE, 0, ZUN_OK},
      {ZUN_STREAM_TRANSFER_MODE, 2, ZUN_OK},
      {ZUN_STREAM_PACKET_RESEND_MAX_COUNT, 0, ZUN_OK},
      {ZUN_STREAM_PACKET_RESEND_TIMEOUT, 0, ZUN_ERR_OUT_OF_RANGE},
      {ZUN_STREAM_PACKET_INTER_TIMEOUT, 20, ZUN_OK},
      {ZUN_STREAM_RESEND_WINDOW_SIZE, 0, ZUN_ERR_OUT_OF_RANGE},
      {ZUN_STREAM_DETECTION_SAVE_COUNT, int64_t{1} << 32, ZUN_ERR_OUT_OF_RANGE},
      {ZUN_STREAM_DETECTION_SAVE_RATE, -1, ZUN_ERR_OUT_OF_RANGE},
      {ZUN_STREAM_FRAMES_DELIVERED, 1, ZUN_ERR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(code(ZunStreamSetPrm(stream, c.id, &c.value)), c.code);
    // Only accepted values are read back; for a refused one the error code is the whole check.
    if (c.code == ZUN_OK) {
      ASSERT_EQ(ZunStreamGetPrm(stream, c.id, &value), 0);
      EXPECT_EQ(value, c.value);
    }
  }
  char text[260] = {};
  uint32_t size = sizeof text;
  // A text parameter takes the characters themselves as its value, where the numeric ones above
  // take the address of an int64_t.
  ASSERT_EQ(ZunStreamSetPrm(stream, ZUN_STREAM_DETECTION_SAVE_PATH, "D:\\lines\\"), 0);
  ASSERT_EQ(ZunStreamGetText(stream, ZUN_STREAM_DETECTION_SAVE_PATH, text, &size), 0);
  EXPECT_STREQ(text, "D:\\lines\\");
  // 260 characters need 261 bytes with the terminator, one more than the 260-byte buffer used to
  // read the path above.
  const std::string tooLong(260, 'x');
  EXPECT_EQ(code(ZunStreamSetPrm(stream, ZUN_STREAM_DETECTION_SAVE_PATH, tooLong.c_str())), ZUN_ERR_OUT_OF_RANGE);
  // The stream is freed before the buffer, because it still refers to the buffer until then.
  EXPECT_EQ(ZunDevFreeStream(stream), 0);
  EXPECT_EQ(ZunBufferFree(buffer), 0);
}

// Runs six frames through four buffers, so the ring wraps once and two buffers are used again.
// Callbacks record what arrives, and the totals kept by the stream and the buffers are compared
// with that record after the stop.
TEST_F(VorncDevice, StreamDeliversFramesInBufferOrder) {
  int64_t width = 0, height = 0;
  ASSERT_EQ(ZunDevGetInt64(device_, "Width", &width), 0);
  ASSERT_EQ(ZunDevGetInt64(device_, "Height", &height), 0);
  constexpr uint32_t kMono8 = 0x00080801;
  std::vector<ZUN_BUFFER> buffers(4);
  for (auto& b : buffers) ASSERT_EQ(ZunBufferNew(width, height, kMono8, &b), 0);
  ZUN_STREAM stream = nullptr;
  ASSERT_EQ(ZunDevAllocStream(device_, 0, buffers[0], &stream), 0);
  // Starts at 1 because the first buffer went in with the allocation. The order of these calls is
  // the order in which frames are expected to fill the buffers.
  for (size_t i = 1; i < buffers.size(); ++i) ASSERT_EQ(ZunStreamAddBuffer(stream, buffers[i]), 0);
  EXPECT_NE(ZunStreamAddBuffer(stream, buffers[1]), 0) << "a buffer is added once";

  // Shared between the test and the stream's callbacks, so the fields are touched under the lock
  // while the stream runs.
  struct Seen {
    std::mutex lock;
    std::condition_variable cv;
    std::vector<ZUN_BUFFER> order;
    std::vector<int64_t> ids;
    bool ended = false;
  } seen;
  // A lambda without captures converts to the plain function pointer the library takes, so the
  // test's state has to travel through the context pointer.
  ASSERT_EQ(ZunStreamRegisterCallback(stream, ZUN_STREAM_END_OF_FRAME, [](ZUN_BUFFER b, void* c) {
    auto* s = static_cast<Seen*>(c);
    int64_t id = 0;
    ZunBufferGetPrm(b, ZUN_BUFFER_FRAME_ID, &id);
    std::lock_guard g(s->lock);
    s->order.push_back(b);
    s->ids.push_back(id);
  }, &seen), 0);
  ASSERT_EQ(ZunStreamRegisterCallback(stream, ZUN_STREAM_END_OF_STREAM, [](ZUN_BUFFER, void* c) {
    auto* s = static_cast<Seen*>(c);
    std::lock_guard g(s->lock);
    s->ended = true;
    s->cv.notify_all();
  }, &seen), 0);
  // The stream ends by itself after six frames, and that raises the end-of-stream event the test
  // waits for.
  ASSERT_EQ(ZunStreamStart(stream, 6), 0);
  EXPECT_EQ(Code(ZunStreamStart(stream, 6)), ZUN_ERR_STREAM_RUNNING);
  {
    std::unique_lock g(seen.lock);
    // The predicate is checked before sleeping, so an end that came before the wait began is not
    // missed.
    ASSERT_TRUE(seen.cv.wait_for(g, std::chrono::seconds(20), [&] { return seen.ended; }));
  }
  ASSERT_EQ(ZunStreamStop(stream), 0);
  // From here the record is read without the lock, which relies on no callback running once the
  // stop has returned.
  ASSERT_EQ(seen.order.size(), 6u);
  for (size_t i = 0; i < seen.order.size(); ++i) {
    // With four buffers, frames 0 to 3 take buffers 0 to 3, frame 4 takes buffer 0 again and frame
    // 5 takes buffer 1.
    EXPECT_EQ(seen.order[i], buffers[i % buffers.size()]) << i;
    if (i) {
      EXPECT_GT(seen.ids[i], seen.ids[i - 1]);
    }
  }
  int64_t delivered = 0, bytes = 0, filled = 0, state = 0;
  ASSERT_EQ(ZunStreamGetPrm(stream, ZUN_STREAM_FRAMES_DELIVERED, &delivered), 0);
  ASSERT_EQ(ZunStreamGetPrm(stream, ZUN_STREAM_BYTES_DELIVERED, &bytes), 0);
  EXPECT_EQ(delivered, 6);
  // Mono8 uses one byte per pixel, so a frame is width times height bytes.
  EXPECT_EQ(bytes, 6 * width * height);
  ASSERT_EQ(ZunBufferGetPrm(buffers[1], ZUN_BUFFER_FILLED, &filled), 0);
  ASSERT_EQ(ZunBufferGetPrm(buffers[1], ZUN_BUFFER_STATE, &state), 0);
  // This buffer held frames 1 and 5. The filled size must be that of one frame, not the sum of
  // both.
  EXPECT_EQ(filled, width * height);
  EXPECT_EQ(state, ZUN_BUFFER_COMPLETE);
  std::vector<uint8_t> copy(width * height);
  EXPECT_EQ(ZunBufferRead(buffers[1], 0, copy.data(), copy.size()), 0);
  // A full frame read from offset 1 ends one byte past the data, so it is refused and not
  // shortened.
  EXPECT_EQ(Code(ZunBufferRead(buffers[1], 1, copy.data(), copy.size())), ZUN_ERR_OUT_OF_RANGE);
  ASSERT_EQ(ZunDevFreeStream(stream), 0);
  for (auto b : buffers) EXPECT_EQ(ZunBufferFree(b), 0);
}

// A camera that stops sending while the stream waits without a time-out: the
// stop ends the wait rather than waiting for a frame that never comes.
TEST_F(VorncDevice, StopEndsTheWaitOfAStreamWhoseCameraStoppedSending) {
  int64_t width = 0, height = 0;
  ASSERT_EQ(ZunDevGetInt64(device_, "Width", &width), 0);
  ASSERT_EQ(ZunDevGetInt64(device_, "Height", &height), 0);
  ZUN_BUFFER buffer = nullptr;
  ASSERT_EQ(ZunBufferNew(width, height, 0x00080801, &buffer), 0);
  ZUN_STREAM stream = nullptr;
  ASSERT_EQ(ZunDevAllocStream(device_, 0, buffer, &stream), 0);
  // Held in 64 bits this is 4294967295 and not -1, so it passes as a positive number.
  const int64_t infinite = 0xFFFFFFFF;
  ASSERT_EQ(ZunStreamSetPrm(stream, ZUN_STREAM_TIMEOUT_MS, &infinite), 0);
  struct Seen {
    std::mutex lock;
    std::condition_variable cv;
    int frames = 0;
  } seen;
  ASSERT_EQ(ZunStreamRegisterCallback(stream, ZUN_STREAM_END_OF_FRAME, [](ZUN_BUFFER, void* c) {
    auto* s = static_cast<Seen*>(c);
    std::lock_guard g(s->lock);
    ++s->frames;
    s->cv.notify_all();
  }, &seen), 0);
  ASSERT_EQ(ZunStreamStart(stream, 0xFFFFFFFF), 0);
  {
    std::unique_lock g(seen.lock);
    // A first frame shows that the camera was sending. Without it, a stream that never started
    // would pass the test as well.
    ASSERT_TRUE(seen.cv.wait_for(g, std::chrono::seconds(20), [&] { return seen.frames > 0; }));
  }
  ZUN_FEATURE stop = nullptr;
  ASSERT_EQ(ZunDevAllocFeature(device_, "AcquisitionStop", &stop), 0);
  // The command goes to the camera directly and not through the stream, so the stream goes on
  // waiting for frames as if nothing had happened.
  ASSERT_EQ(ZunFeatureExecuteCommand(stop), 0);
  ZunDevFreeFeature(stop);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // frames in flight arrive
  EXPECT_EQ(ZunStreamStop(stream), 0);  // hung here, waiting for the next frame
  ASSERT_EQ(ZunDevFreeStream(stream), 0);
  EXPECT_EQ(ZunBufferFree(buffer), 0);
}

// A packet of a new block that the peer library cannot read (here a format
// of no kind it knows) makes it hand back a buffer it never filled. That is no
// frame: the stream delivers the camera's frames only, each whole and in the
// order of its block ids, with no incomplete one of no block between them.
TEST_F(VorncDevice, ABufferTheCameraNeverFilledIsNoFrame) {
  int64_t width = 0, height = 0;
  ASSERT_EQ(ZunDevGetInt64(device_, "Width", &width), 0);
  ASSERT_EQ(ZunDevGetInt64(device_, "Height", &height), 0);
  // The number of buffers sets the waits below: the packets go in after at least 1 and at least 10
  // frames, and the run ends after at least 20.
  std::vector<ZUN_BUFFER> buffers(8);
  for (auto& b : buffers) ASSERT_EQ(ZunBufferNew(width, height, 0x00080801, &b), 0);
  ZUN_STREAM stream = nullptr;
  ASSERT_EQ(ZunDevAllocStream(device_, 0, buffers[0], &stream), 0);
  for (size_t i = 1; i < buffers.size(); ++i) ASSERT_EQ(ZunStreamAddBuffer(stream, buffers[i]), 0);
  struct Frame {
    int64_t state, reason, id;
  };
  struct Seen {
    std::mutex lock;
    std::condition_variable cv;
    std::vector<Frame> frames;
    int errors = 0;
  } seen;
  // The properties are copied while the callback runs, because the buffer goes back into the ring
  // and its next frame would overwrite them.
  ASSERT_EQ(ZunStreamRegisterCallback(stream, ZUN_STREAM_END_OF_FRAME, [](ZUN_BUFFER b, void* c) {
    auto* s = static_cast<Seen*>(c);
    Frame f{};
    ZunBufferGetPrm(b, ZUN_BUFFER_STATE, &f.state);
    ZunBufferGetPrm(b, ZUN_BUFFER_INCOMPLETE_REASON, &f.reason);
    ZunBufferGetPrm(b, ZUN_BUFFER_FRAME_ID, &f.id);
    std::lock_guard g(s->lock);
    s->frames.push_back(f);
    s->cv.notify_all();
  }, &seen), 0);
  for (uint32_t event : {ZUN_STREAM_FRAME_LOST, ZUN_STREAM_IMAGE_DATA_ERROR})
    ASSERT_EQ(ZunStreamRegisterCallback(stream, event, [](ZUN_BUFFER, void* c) {
      auto* s = static_cast<Seen*>(c);
      std::lock_guard g(s->lock);
      // Lost frames and data errors share one counter, since the test expects neither and needs no
      // more than their sum.
      ++s->errors;
    }, &seen), 0);
  const auto waitFor = [&](size_t frames) {
    std::unique_lock g(seen.lock);
    return seen.cv.wait_for(g, std::chrono::seconds(20), [&] { return seen.frames.size() >= frames; });
  };
  // The stream channel's host port register (its low 16 bits).
  const auto inject = [&] {
    // ASSERT may only be used in a function that returns void, so this lambda returns nothing.
    uint32_t hostPort = 0;
    ASSERT_EQ(ZunDevPortRead(device_, &hostPort, 0xD00, 4), 0);
    int64_t last = 0;
    {
      std::lock_guard g(seen.lock);
      // back() needs at least one recorded frame, so inject() may only run after a successful
      // waitFor().
      last = seen.frames.back().id;
    }
    // Block ids run 1 to 65535: one far behind the camera's starts a block
    // of its own rather than being taken for a late packet of a recent one.
    const uint16_t block = static_cast<uint16_t>((last + 65535 - 1000) % 65535 + 1);
    // Bytes 2 and 3 carry the block id, high byte first, and byte 4 the format, here 0. If the
    // last frame had id 5, the block is (5 + 64535) % 65535 + 1 = 64541, sent as 0xFC 0x1D.
    const uint8_t packet[16] = {0, 0, static_cast<uint8_t>(block >> 8), static_cast<uint8_t>(block), 0, 0, 0, 1};
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(hostPort & 0xFFFF));
    // The fake camera is served on the loopback interface, so the stream's receiving port is
    // reached there.
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::sendto(fd, packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(sizeof packet));
    ::close(fd);
  };
  ASSERT_EQ(ZunStreamStart(stream, 0xFFFFFFFF), 0);
  // Once while the buffers are new, once after each held a frame.
  ASSERT_TRUE(waitFor(1));
  inject();
  ASSERT_TRUE(waitFor(buffers.size() + 2));
  inject();
  ASSERT_TRUE(waitFor(2 * buffers.size() + 4));
  ASSERT_EQ(ZunStreamStop(stream), 0);
  std::lock_guard g(seen.lock);
  EXPECT_EQ(seen.errors, 0);
  for (size_t i = 0; i < seen.frames.size(); ++i) {
    const Frame& f = seen.frames[i];
    EXPECT_EQ(f.state, ZUN_BUFFER_COMPLETE) << "frame " << i << " of block " << f.id << ", reason " << f.reason;
    if (i) {
      // Strictly rising ids also rule out a frame that is delivered twice.
      EXPECT_GT(f.id, seen.frames[i - 1].id) << i;
    }
  }
  ASSERT_EQ(ZunDevFreeStream(stream), 0);
  for (auto b : buffers) EXPECT_EQ(ZunBufferFree(b), 0);
}

// The stream's frame and line rates, read as 4-byte floats: 0 before frames
// came, then no faster than the camera's set frame rate, and the line rate is
// the frame rate times the frames' lines. Neither can be set.
TEST_F(VorncDevice, StreamMeasuresItsFrameAndLineRates) {
  int64_t width = 0, height = 0;
  ASSERT_EQ(ZunDevGetInt64(device_, "Width", &width), 0);
  ASSERT_EQ(ZunDevGetInt64(device_, "Height", &height), 0);
  Feature setRate(device_, "AcquisitionFrameRate");
  ASSERT_EQ(setRate.status, 0);
  // A known camera rate gives the measured one an upper bound to be checked against.
  ASSERT_EQ(ZunFeatureSetDouble(setRate.handle, 20.0), 0);
  std::vector<ZUN_BUFFER> buffers(3);
  for (auto& b : buffers) ASSERT_EQ(ZunBufferNew(width, height, 0x00080801, &b), 0);
  ZUN_STREAM stream = nullptr;
  ASSERT_EQ(ZunDevAllocStream(device_, 0, buffers[0], &stream), 0);
  for (size_t i = 1; i < buffers.size(); ++i) ASSERT_EQ(ZunStreamAddBuffer(stream, buffers[i]), 0);
  const auto rate = [&](uint32_t id) {
    // Starting from -1 sets all 64 bits, so the check of the upper half fails if the call stores
    // only four bytes. The float is then copied from the low half, without converting the number.
    int64_t value = -1;
    EXPECT_EQ(ZunStreamGetPrm(stream, id, &value), 0) << id;
    EXPECT_EQ(value >> 32, 0) << "the upper bytes stay 0";
    float f = -1;
    std::memcpy(&f, &value, sizeof f);
    return f;
  };
  EXPECT_EQ(rate(ZUN_STREAM_FRAME_RATE), 0.0f);
  EXPECT_EQ(rate(ZUN_STREAM_LINE_RATE), 0.0f);
  const int64_t any = 5;
  EXPECT_EQ(Code(ZunStreamSetPrm(stream, ZUN_STREAM_FRAME_RATE, &any)), ZUN_ERR_INVALID_PARAMETER);
  EXPECT_EQ(Code(ZunStreamSetPrm(stream, ZUN_STREAM_LINE_RATE, &any)), ZUN_ERR_INVALID_PARAMETER);
  ASSERT_EQ(ZunStreamStart(stream, 0xFFFFFFFF), 0);
  float frames = 0, lines = 0;
  // A rate takes some frames to appear, so it is polled for up to 300 times 100 ms, about 30
  // seconds, and the loop ends at the first value that is not 0.
  for (int i = 0; i < 300 && frames == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    frames = rate(ZUN_STREAM_FRAME_RATE);
  }
  // Both come from one measurement: read until the pair belongs together.
  for (int i = 0; i < 50; ++i) {
    frames = rate(ZUN_STREAM_FRAME_RATE);
    lines = rate(ZUN_STREAM_LINE_RATE);
    // If the frame rate is the same before and after the line rate was read, no new measurement
    // came between them and the two values can be compared.
    if (frames == rate(ZUN_STREAM_FRAME_RATE)) break;
  }
  ASSERT_EQ(ZunStreamStop(stream), 0);
  RecordProperty("frame_rate", std::to_string(frames));
  RecordProperty("line_rate", std::to_string(lines));
  EXPECT_GT(frames, 0.0f) << "no rate measured";
  // The margin of a quarter allows for uneven arrival: at 20 frames a second, up to 25 passes.
  EXPECT_LE(frames, 20.0f * 1.25f) << "faster than the camera sends";
  // The tolerance is relative, to absorb float rounding: at 20 frames of 512 lines the product is
  // 10240 and the line rate may differ by about 0.1.
  EXPECT_NEAR(lines, frames * static_cast<float>(height), frames * static_cast<float>(height) * 1e-5f);
  ASSERT_EQ(ZunDevFreeStream(stream), 0);
  for (auto b : buffers) EXPECT_EQ(ZunBufferFree(b), 0);
}

// The force-IP command on the wire, captured on the loopback interface and
// decoded by tshark's GVCP dissector.
TEST(VorncForceIp, TsharkDecodesTheCommand) {
  if (system("command -v tshark >/dev/null 2>&1") != 0) GTEST_SKIP() << "tshark is not installed";
  // The capture goes to the system's temporary folder: the capture helper
  // does not write everywhere (it saw no packets for files below the tree).
  std::string dir = (std::filesystem::temp_directory_path() / "vornc-forceip-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so the string must be writable and holds the real
  // folder name afterwards.
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string pcap = dir + "/forceip.pcap", log = dir + "/forceip.log";
  // The child becomes tshark, while the parent keeps the pid to notice when the capture has ended.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // tshark reports its start on stderr. Sending that to a file lets the parent poll for the
    // message without a pipe that would have to be drained.
    freopen(log.c_str(), "w", stderr);
    // Only force-IP commands (key 0x42, flags 0x11, command 0x0004): other
    // control traffic on the loopback does not count.
    execlp("tshark", "tshark", "-q", "-i", "lo", "-f", "udp dst port 3956 and udp[8:4] = 0x42110004", "-c", "1",
           "-a", "duration:20", "-w",
           pcap.c_str(), static_cast<char*>(nullptr));
    // Reached only if tshark could not be started. _exit skips the exit handlers and buffered
    // output the child inherited from the test process.
    _exit(127);
  }
  // Capturing starts once tshark says so; a machine without capture rights says otherwise.
  bool capturing = false;
  // Up to 1000 rounds of 10 ms, so about 10 seconds. The loop also stops early when tshark has
  // already ended.
  for (int i = 0; i < 1000 && !capturing; ++i) {
    std::ifstream in(log);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    capturing = all.find("Capturing on") != std::string::npos;
    if (!capturing && waitpid(pid, nullptr, WNOHANG) == pid) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!capturing) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    GTEST_SKIP() << "tshark cannot capture on lo here";
  }
  // The capture may start a little after tshark says so: the command goes
  // out again until tshark has its packet and ends.
  int wstatus = 0;
  bool ended = false;
  for (int i = 0; i < 40 && !ended; ++i) {
    const ZUN_STATUS s = ZunGigEDevForceIp("00-11-22-33-44-AA", "10.1.2.3", "255.255.0.0", "10.1.0.1");
    // No camera needs to own this MAC address, so a missing answer is as good as success. What the
    // test judges is the packet on the wire.
    EXPECT_TRUE(s == 0 || Code(s) == ZUN_ERR_TIMEOUT) << std::hex << s;
    ended = waitpid(pid, &wstatus, WNOHANG) == pid;
  }
  // tshark stops after one packet or after 20 seconds, so this wait ends even if no command was
  // captured.
  if (!ended) waitpid(pid, &wstatus, 0);
  const std::string cmd = "tshark -r '" + pcap +
                          "' -d udp.port==3956,gvcp -T fields -E separator=, -e gvcp.cmd.command"
                          " -e gvcp.cmd.payloadlength -e gvcp.cmd.flag.acq_required -e gvcp.cmd.forceip.macaddress"
                          " -e gvcp.cmd.forceip.ip -e gvcp.cmd.forceip.subnetmask -e gvcp.cmd.forceip.defaultgateway"
                          " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[512] = {};
  // The capture was limited to one packet, so a single line of output is all there is to read.
  ASSERT_NE(fgets(line, sizeof line, p), nullptr) << "no packet captured";
  pclose(p);
  std::filesystem::remove_all(dir);
  std::string decoded(line);
  while (!decoded.empty() && (decoded.back() == '\n' || decoded.back() == '\r')) decoded.pop_back();
  // In the order of the fields asked for: command, payload length (0x38 is 56 bytes), the
  // acknowledge flag, then MAC, address, mask and gateway. The MAC was passed with dashes and
  // capitals, and tshark prints it in its own form.
  EXPECT_EQ(decoded, "0x0004,0x0038,1,00:11:22:33:44:aa,10.1.2.3,255.255.0.0,10.1.0.1");
}

TEST(VorncForceIp, MalformedAddressesAreRefusedBeforeSending) {
  struct Case {
    const char* mac;
    const char* ip;
  };
  // Each case breaks one argument: a MAC of five groups, one with letters that are not
  // hexadecimal, an address of three numbers, and one with 300, which does not fit a byte. A
  // time-out in place of this error would mean the command had gone out.
  for (const Case& c : {Case{"00-11-22-33-44", "10.1.2.3"}, Case{"00-11-22-33-44-GG", "10.1.2.3"},
                        Case{"00-11-22-33-44-55", "10.1.2"}, Case{"00-11-22-33-44-55", "10.1.2.300"}})
    EXPECT_EQ(Code(ZunGigEDevForceIp(c.mac, c.ip, "255.255.0.0", "0.0.0.0")), ZUN_ERR_INVALID_PARAMETER) << c.mac << " " << c.ip;
  // A missing MAC must give the same error and not be read as a text.
  EXPECT_EQ(Code(ZunGigEDevForceIp(nullptr, "1.2.3.4", "255.0.0.0", "")), ZUN_ERR_INVALID_PARAMETER);
}
