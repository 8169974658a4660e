// The device-interface namespace: GUID text, enumeration in member order,
// interface details and properties, opening paths with channel names, and
// the restart through the class installer.
#include <gtest/gtest.h>

#include <cstring>

#include "win32/setupapi.h"

using namespace win32;

namespace {

// The bytes above 0x99 put hex letters into the text form, so the tests can tell upper from lower
// case: formatting gives upper case, while parsing takes either.
constexpr GUID kClass = {0x11223344, 0x5566, 0x7788, {0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x01}};
// A second class that the fixture puts on node 0 only. A set asked for kClass must leave it out.
constexpr GUID kOther = {0x01020304, 0x0506, 0x0708, {1, 2, 3, 4, 5, 6, 7, 8}};

class Opened : public FileObject {};

// Stands in for a driver's interface and records the text that follows the interface path in each
// open, so a test can check what was passed on.
struct Target : DeviceInterfaceTarget {
  std::vector<std::string> names;
  OpenResult OpenInterface(std::string_view name, const OpenRequest&) override {
    names.emplace_back(name);
    // One name is refused with a chosen error, which lets a test check that the same code comes
    // back through GetLastError.
    if (name == "\\bad") return {nullptr, ERROR_INVALID_PARAMETER};
    return {std::make_shared<Opened>(), ERROR_SUCCESS};
  }
};

TEST(GuidText, FormatsAndParses) {
  EXPECT_EQ(FormatGuid(kClass), "{11223344-5566-7788-99AA-BBCCDDEEFF01}");
  auto g = ParseGuid("{11223344-5566-7788-99aa-bbccddeeff01}");
  ASSERT_TRUE(g);
  EXPECT_TRUE(*g == kClass);
  // The braces may be left out.
  EXPECT_TRUE(ParseGuid("11223344-5566-7788-99AA-BBCCDDEEFF01"));
  // Among the rejected texts are a last group one digit short, a plus where the first dash
  // belongs, and a G, which is no hex digit.
  for (const char* bad : {"", "{11223344-5566-7788-99AA-BBCCDDEEFF0}", "{11223344+5566-7788-99AA-BBCCDDEEFF01}",
                          "{1122334G-5566-7788-99AA-BBCCDDEEFF01}"})
    EXPECT_FALSE(ParseGuid(bad)) << bad;
}

class DevicesTest : public ::testing::Test {
 protected:
  // Registers three nodes with one kClass interface each. The tests rely on this order: index i in
  // the set is nodes_[i] and paths_[i].
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      targets_[i] = std::make_shared<Target>();
      // The middle node gets no location, so the property test has one node where that lookup must
      // fail.
      nodes_[i] = RegisterDeviceNode({"Board " + std::to_string(i), i == 1 ? "" : "slot " + std::to_string(i),
                                      "TEST\\DEV\\" + std::to_string(i), [this, i] {
                                        // Counts the call before answering, so the third node's
                                        // count rises too although it reports that a reboot is
                                        // needed. The lambda holds this, so the node must be
                                        // removed before the fixture goes.
                                        ++restarts_[i];
                                        return i == 2;  // the third cannot stop now
                                      }});
      paths_[i] = RegisterDeviceInterface(nodes_[i], kClass, targets_[i]);
    }
    RegisterDeviceInterface(nodes_[0], kOther, targets_[0]);
    // Taken after all registrations, so the set has the three kClass interfaces to offer.
    set_ = SetupDiGetClassDevsA(&kClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  }
  void TearDown() override {
    SetupDiDestroyDeviceInfoList(set_);
    // Nodes are registered outside the fixture. Left in place, they would add members to the next
    // test's set and keep callbacks into a destroyed object.
    for (auto n : nodes_) RemoveDeviceNode(n);
  }
  std::shared_ptr<Target> targets_[3];
  DeviceNodeId nodes_[3];
  std::string paths_[3];
  int restarts_[3] = {};
  HDEVINFO set_;
};

TEST_F(DevicesTest, EnumeratesInMemberOrderWithDetails) {
  SP_DEVICE_INTERFACE_DATA data{sizeof data};
  for (DWORD i = 0; i < 3; ++i) {
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set_, nullptr, &kClass, i, &data));
    DWORD need = 0;
    // The usual two-step call: without a buffer it fails, but need receives the size to allocate.
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(set_, &data, nullptr, 0, &need, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<char> buf(need);
    auto* d = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buf.data());
    // This is the size of the fixed structure, not of the buffer; the buffer's size goes in as a
    // separate argument.
    d->cbSize = sizeof *d;
    // One byte less than the reported size must fail, which shows that need is exact and not
    // merely large enough.
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(set_, &data, d, need - 1, nullptr, nullptr));
    SP_DEVINFO_DATA info{sizeof info};
    ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailA(set_, &data, d, need, nullptr, &info));
    EXPECT_EQ(d->DevicePath, paths_[i]);
    EXPECT_EQ(info.DevInst, nodes_[i]);
    char text[64];
    DWORD size = 0;
    // Properties follow the same two steps as the interface details.
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyA(set_, &info, SPDRP_DEVICEDESC, nullptr, nullptr, 0, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_TRUE(SetupDiGetDeviceRegistryPropertyA(set_, &info, SPDRP_DEVICEDESC, nullptr,
                                                  reinterpret_cast<BYTE*>(text), sizeof text, &size));
    EXPECT_EQ(std::string(text), "Board " + std::to_string(i));
    bool located = SetupDiGetDeviceRegistryPropertyA(set_, &info, SPDRP_LOCATION_INFORMATION, nullptr,
                                                     reinterpret_cast<BYTE*>(text), sizeof text, &size);
    EXPECT_EQ(located, i != 1) << "a node without location answers no property";
  }
  // Index 3 is one past the end: the kOther interface of node 0 is not counted.
  EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set_, nullptr, &kClass, 3, &data));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
  // The path carries the class GUID in lower case, unlike the upper-case text of FormatGuid.
  EXPECT_EQ(paths_[0].find("{11223344-5566-7788-99aa-bbccddeeff01}") != std::string::npos, true);
}

TEST_F(DevicesTest, CreateFileReachesTheInterfaceWithItsChannel) {
  for (const char* name : {"", "\\cl_stream_port_0"}) {
    HANDLE h = CreateFileA((paths_[1] + name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
    CloseHandle(h);
  }
  // The target sees only what follows its path, with the leading backslash kept; opening the bare
  // path gives it an empty name.
  EXPECT_EQ(targets_[1]->names, (std::vector<std::string>{"", "\\cl_stream_port_0"}));
  std::string upper = paths_[1];
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  HANDLE h = CreateFileA((upper + "\\x").c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE) << "paths compare without case";
  CloseHandle(h);
  EXPECT_EQ(CreateFileA((paths_[1] + "\\bad").c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The path matches only when it ends there or a backslash follows. An x joined directly to it
  // names some other device.
  EXPECT_EQ(CreateFileA((paths_[1] + "x").c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE)
      << "a longer name is another path";
}

TEST_F(DevicesTest, PropertyChangeRestartsOrAsksForReboot) {
  for (DWORD i = 0; i < 3; ++i) {
    SP_DEVINFO_DATA info{sizeof info};
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set_, i, &info));
    // The header's size covers the header alone, while the call that stores the parameters is
    // given the size of the whole structure.
    SP_PROPCHANGE_PARAMS p{{sizeof(SP_CLASSINSTALL_HEADER), DIF_PROPERTYCHANGE}, DICS_PROPCHANGE, DICS_FLAG_CONFIGSPECIFIC, 0};
    // This must fail for every device in turn, so parameters stored for one device do not serve
    // the next.
    EXPECT_FALSE(SetupDiCallClassInstaller(DIF_PROPERTYCHANGE, set_, &info)) << "no parameters yet";
    ASSERT_TRUE(SetupDiSetClassInstallParamsA(set_, &info, &p.ClassInstallHeader, sizeof p));
    // The call succeeds even for the third device, which cannot restart; that outcome shows only
    // in the install flags read below.
    ASSERT_TRUE(SetupDiCallClassInstaller(DIF_PROPERTYCHANGE, set_, &info));
    SP_DEVINSTALL_PARAMS_A ip{};
    ip.cbSize = sizeof ip;
    ASSERT_TRUE(SetupDiGetDeviceInstallParamsA(set_, &info, &ip));
    EXPECT_EQ((ip.Flags & (DI_NEEDRESTART | DI_NEEDREBOOT)) != 0, i == 2);
    // Exactly one restart also proves that the refused call above never reached the callback.
    EXPECT_EQ(restarts_[i], 1);
  }
  SP_DEVINFO_DATA info{sizeof info};
  // The set holds three devices, although node 0 has two interfaces.
  EXPECT_FALSE(SetupDiEnumDeviceInfo(set_, 3, &info));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
}

// A watcher hears the interfaces of its class only: each arriving, and each
// going with its node; after unwatching it hears nothing.
TEST(DeviceWatch, HearsArrivalAndRemovalOfItsClassOnly) {
  std::vector<std::pair<DeviceInterfaceChange, std::string>> heard;
  // The callback writes to a local vector by reference, so the watch must end before that vector
  // goes out of scope.
  DeviceWatchId watch = WatchDeviceInterfaces(kOther, [&](DeviceInterfaceChange c, const GUID& g, const std::string& p) {
    EXPECT_TRUE(g == kOther);
    heard.emplace_back(c, p);
  });
  DeviceNodeId node = RegisterDeviceNode({"Watched", "", "TEST\\WATCH\\0", nullptr});
  RegisterDeviceInterface(node, kClass, nullptr);
  const std::string path = RegisterDeviceInterface(node, kOther, nullptr);
  // Two interfaces have arrived, but only the kOther one is heard. The check is an ASSERT because
  // heard[0] is read next.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].first, DeviceInterfaceChange::Arrival);
  EXPECT_EQ(heard[0].second, path);
  RemoveDeviceNode(node);
  // The node took both its interfaces with it, yet only one removal is added, with the same path
  // as the arrival.
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[1].first, DeviceInterfaceChange::Removal);
  EXPECT_EQ(heard[1].second, path);
  UnwatchDeviceInterfaces(watch);
  DeviceNodeId again = RegisterDeviceNode({"Watched", "", "TEST\\WATCH\\1", nullptr});
  RegisterDeviceInterface(again, kOther, nullptr);
  RemoveDeviceNode(again);
  EXPECT_EQ(heard.size(), 2u);
}

}  // namespace
