// The universal library against two loopback vendor libraries: folderA holds a
// version 1.1 library "Alpha" with ports "Loop0" and "Loop1", folderB a
// version 1.0 library with two ports. Every test case runs in its own process,
// so the library loads afresh from the registry value the case stores.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "serial/clserial.h"
#include "win32/registry.h"

namespace fs = std::filesystem;

namespace {

// Gives each case its own directory and registry file. A case first stores the search path with
// SetSerialPath and then calls the library, since the ports found depend on that value.
class Wirehub : public ::testing::Test {
 protected:
  void SetUp() override {
    // A registry of this case alone: cases of this binary run in parallel.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // VORN_RUNTIME_DIR has to be set in the environment. Suite and case name together keep the
    // directories of parallel cases apart.
    root_ = fs::path(std::getenv("VORN_RUNTIME_DIR")) /
            (std::string(info->test_suite_name()) + "." + info->name());
    // Removes what an earlier run left, so a case never starts with an old registry value or old
    // library copies.
    fs::remove_all(root_);
    fs::create_directories(root_);
    setenv("VORN_REGISTRY_FILE", (root_ / "registry.dat").c_str(), 1);
  }

  // The stored size counts the terminator, as REG_SZ data does. A failed ASSERT_EQ leaves only
  // this helper; the case itself runs on.
  static void SetSerialPath(const std::string& value) {
    ASSERT_EQ(win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "Software\\CameraLink",
                                     "CLSERIALPATH", win32::REG_SZ, value.c_str(),
                                     static_cast<win32::DWORD>(value.size() + 1)),
              win32::ERROR_SUCCESS);
  }

  struct Info {
    CLINT32 result;
    std::string manufacturer, port;
    CLUINT32 version;
  };
  // The buffers start zeroed, so when the call fails without writing to them the strings come back
  // empty and the result can still be compared.
  static Info PortInfo(CLUINT32 index) {
    char name[64] = {}, id[64] = {};
    CLUINT32 nameSize = sizeof name, idSize = sizeof id, version = 0;
    CLINT32 r = clGetPortInfo(index, name, &nameSize, id, &idSize, &version);
    return {r, name, id, version};
  }

  static CLUINT32 NumPorts() {
    CLUINT32 n = 0;
    EXPECT_EQ(clGetNumPorts(&n), CL_ERR_NO_ERR);
    return n;
  }

  fs::path root_;
};

// The failing calls come first and the value is stored later in the same process, so this also
// shows that a failed load is not remembered: the next call has to look at the registry again.
TEST_F(Wirehub, MissingSerialPathIsReportedUntilTheValueExists) {
  CLUINT32 n = 0;
  void* ref = nullptr;
  char text[128];
  CLUINT32 size = sizeof text;
  EXPECT_EQ(clGetNumPorts(&n), CL_ERR_REGISTRY_KEY_NOT_FOUND);
  EXPECT_EQ(clSerialInit(0, &ref), CL_ERR_REGISTRY_KEY_NOT_FOUND);
  // The reference is null as well, yet the missing key is the error expected, so the registry
  // check has to come before the reference check.
  EXPECT_EQ(clSerialRead(nullptr, text, &size, 10), CL_ERR_REGISTRY_KEY_NOT_FOUND);
  EXPECT_EQ(clGetPortInfo(0, text, &size, text, &size, &n), CL_ERR_REGISTRY_KEY_NOT_FOUND);
  // The text of the interface's own code has to be available while no vendor library can be found.
  EXPECT_EQ(clGetErrorText("anyone", CL_ERR_REGISTRY_KEY_NOT_FOUND, text, &size), CL_ERR_NO_ERR);
  EXPECT_STREQ(text,
               "The required registry key could not be found "
               "(HKEY_LOCAL_MACHINE\\Software\\Cameralink\\CLSERIALPATH).");
  SetSerialPath(FOLDER_A);
  EXPECT_EQ(NumPorts(), 2u);
}

TEST_F(Wirehub, ErrorTextsOfTheInterface) {
  struct Case {
    CLINT32 code;
    const char* text;
  };
  const Case cases[] = {
      {0, "Function returned successfully."},
      {-10001, "User buffer not large enough to hold data."},
      {-10002, "The requested manufacturer DLL does not exist on your system."},
      {-10003, "Port is valid but cannot be opened because it is in use."},
      {-10004, "Operation not completed within specified timeout period."},
      {-10005, "Not a valid index."},
      {-10006, "The serial reference is not valid."},
      {-10007, "Could not find the error description for this error code."},
      {-10008, "Requested baud rate not supported by this interface."},
      {-10009, "System is out of memory and could not perform required actions."},
      {-10011, "NULL pointer passed to function."},
      {-10099, "Function does not exist in the manufacturer's library."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    CLUINT32 needed = static_cast<CLUINT32>(std::strlen(c.text) + 1);
    std::vector<char> text(needed);
    // One byte too few makes the first call fail and store the needed size, which the second call
    // then uses unchanged. "Not a valid index." has 18 characters, so 18 goes in, 19 comes out,
    // and 19 is enough.
    CLUINT32 size = needed - 1;
    EXPECT_EQ(clGetErrorText("", c.code, text.data(), &size), CL_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, needed);
    EXPECT_EQ(clGetErrorText("", c.code, text.data(), &size), CL_ERR_NO_ERR);
    EXPECT_STREQ(text.data(), c.text);
  }
  CLUINT32 size = 8;
  EXPECT_EQ(clGetErrorText(nullptr, 0, nullptr, &size), CL_ERR_INVALID_PTR);
  EXPECT_EQ(clGetErrorText("", 0, nullptr, nullptr), CL_ERR_INVALID_PTR);
}

// Code -30004 is known only to the 1.1 vendor library, so its text has to come from the library
// whose manufacturer name matches.
TEST_F(Wirehub, VendorCodesAreForwardedByManufacturerName) {
  SetSerialPath(std::string(FOLDER_A) + ";" + FOLDER_B);
  char text[64] = {};
  CLUINT32 size = sizeof text;
  EXPECT_EQ(clGetErrorText("Alpha", -30004, text, &size), CL_ERR_NO_ERR);
  EXPECT_STREQ(text, "Loop is broken.");
  // Names are matched with regard to case, so "alpha" counts as a missing manufacturer.
  EXPECT_EQ(clGetErrorText("alpha", -30004, text, &size), CL_ERR_MANU_DOES_NOT_EXIST);
  EXPECT_EQ(clGetErrorText("nobody", -30004, text, &size), CL_ERR_MANU_DOES_NOT_EXIST);
  // This is the name given to the 1.0 library, which cannot tell its own. The manufacturer
  // therefore exists, but it has no error texts to offer, hence the different code.
  EXPECT_EQ(clGetErrorText("Unknown Manufacturer", -30004, text, &size), CL_ERR_ERROR_NOT_FOUND);
}

TEST_F(Wirehub, PortsOfSeveralFoldersAreNumberedInOneSequence) {
  // The leading, doubled and trailing semicolons make empty entries, which must add no ports and
  // not end the search.
  SetSerialPath(std::string(";") + FOLDER_A + ";;" + FOLDER_B + ";");
  EXPECT_EQ(NumPorts(), 4u);
  struct Expected {
    const char* manufacturer;
    const char* port;
    CLUINT32 version;
  };
  // Indexes run through folderA before folderB, so index 2 is the first port of the second
  // library. The 1.0 library has no port identifiers; the expected "port0" and "port1" count from
  // zero within that library.
  const Expected expected[] = {{"Alpha", "Loop0", 3},
                               {"Alpha", "Loop1", 3},
                               {"Unknown Manufacturer", "port0", 2},
                               {"Unknown Manufacturer", "port1", 2}};
  for (CLUINT32 i = 0; i < 4; ++i) {
    Info info = PortInfo(i);
    EXPECT_EQ(info.result, CL_ERR_NO_ERR);
    EXPECT_EQ(info.manufacturer, expected[i].manufacturer);
    EXPECT_EQ(info.port, expected[i].port);
    EXPECT_EQ(info.version, expected[i].version);
  }
  // A name buffer one byte short: nothing copied, both sizes and the version reported.
  char name[5] = {}, id[64] = {};
  // "Alpha" and "Loop0" each need five characters and a terminator, hence 6 for both sizes below.
  // The identifier would have fitted, but it must stay empty too.
  CLUINT32 nameSize = 5, idSize = sizeof id, version = 0;
  EXPECT_EQ(clGetPortInfo(0, name, &nameSize, id, &idSize, &version), CL_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(nameSize, 6u);
  EXPECT_EQ(idSize, 6u);
  EXPECT_EQ(version, 3u);
  EXPECT_EQ(id[0], '\0');
  EXPECT_EQ(clGetPortInfo(0, name, &nameSize, nullptr, &idSize, &version), CL_ERR_INVALID_PTR);
}

// Four ports make 4 the first invalid index. The largest values would expose index arithmetic that
// wraps around or turns negative.
TEST_F(Wirehub, IndexesBeyondTheLastPortAreInvalid) {
  SetSerialPath(std::string(FOLDER_A) + ";" + FOLDER_B);
  for (CLUINT32 index : {4u, 5u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    SCOPED_TRACE(index);
    void* ref = nullptr;
    EXPECT_EQ(clSerialInit(index, &ref), CL_ERR_INVALID_INDEX);
    EXPECT_EQ(ref, nullptr);
    EXPECT_EQ(PortInfo(index).result, CL_ERR_INVALID_INDEX);
  }
  void* ref = nullptr;
  // The index is valid and only the output pointer is null. That the next call opens port 3 shows
  // that the refused one did not leave it open.
  EXPECT_EQ(clSerialInit(3, nullptr), CL_ERR_INVALID_PTR);
  ASSERT_EQ(clSerialInit(3, &ref), CL_ERR_NO_ERR);
  clSerialClose(ref);
}

// A vendor file is named "libclser", three characters, ".so". The names below break this by a
// reserved ending, two or four characters, a missing prefix or another extension.
TEST_F(Wirehub, OnlyVendorNamesOtherThanItsOwnAreLoaded) {
  fs::path folder = root_ / "mixed";
  fs::create_directories(folder);
  // Copies of a one-library vendor under names that must not load, in any case.
  for (const char* name : {"libclserial.so", "libCLSERIAL.so", "libClSerial.so", "libclsersis.so",
                           "libclserab.so", "libclserabcd.so", "clserxyz.so", "libclserabc.dll"})
    fs::copy_file(FULL_VENDOR, folder / name);
  // The one copy that may load. Any other that loaded would raise the count above its two ports.
  fs::copy_file(FULL_VENDOR, folder / "libclserabc.so");
  // This library itself under a vendor name.
  fs::create_symlink(WIREHUB_FILE, folder / "libclserhub.so");
  // The path is stored only after the folder is filled, because the first library call reads the
  // folder.
  SetSerialPath(folder.string());
  EXPECT_EQ(NumPorts(), 2u);
  EXPECT_EQ(PortInfo(1).port, "Loop1");
}

TEST_F(Wirehub, BytesTravelThroughBothLibraries) {
  SetSerialPath(std::string(FOLDER_A) + ";" + FOLDER_B);
  // Index 1 is the second port of the 1.1 library and 3 the second of the 1.0 one, so both kinds
  // are covered, each with a local index that differs from zero.
  for (CLUINT32 index : {1u, 3u}) {
    SCOPED_TRACE(index);
    void* ref = nullptr;
    ASSERT_EQ(clSerialInit(index, &ref), CL_ERR_NO_ERR);
    void* again = nullptr;
    EXPECT_EQ(clSerialInit(index, &again), CL_ERR_PORT_IN_USE);

    char out[] = "hello";
    CLUINT32 n = 5;
    EXPECT_EQ(clSerialWrite(ref, out, &n, 100), CL_ERR_NO_ERR);
    // Zeroed, so the five bytes read are followed by a terminator and can be compared as a string.
    char in[32] = {};
    n = 5;
    EXPECT_EQ(clSerialRead(ref, in, &n, 100), CL_ERR_NO_ERR);
    EXPECT_STREQ(in, "hello");

    // A write cut short by its time-out reports the time-out and what was sent.
    char big[20] = {};
    // The loopback port holds 16 bytes and is empty again after the read above, so 16 of the 20
    // are taken. The following read asks for 32 and gets those 16, also with the time-out.
    n = sizeof big;
    EXPECT_EQ(clSerialWrite(ref, big, &n, 100), CL_ERR_TIMEOUT);
    EXPECT_EQ(n, 16u);
    n = sizeof in;
    EXPECT_EQ(clSerialRead(ref, in, &n, 100), CL_ERR_TIMEOUT);
    EXPECT_EQ(n, 16u);

    clSerialClose(ref);
    n = 1;
    EXPECT_EQ(clSerialRead(ref, in, &n, 100), CL_ERR_INVALID_REFERENCE);
    // For the 1.0 library too, the closed reference is reported rather than the missing function,
    // so the reference is checked first.
    EXPECT_EQ(clFlushPort(ref), CL_ERR_INVALID_REFERENCE);
    void* reopened = nullptr;
    ASSERT_EQ(clSerialInit(index, &reopened), CL_ERR_NO_ERR);
    // The vendor library returns the same address each time a port is opened. A different value
    // here means that the universal library hands out references of its own, and a stale one
    // cannot reach the reopened port.
    EXPECT_NE(reopened, ref);
    clSerialClose(reopened);
  }
}

// A version 1.0 library whose clSerialInit accepts every index.
TEST_F(Wirehub, ProbingALibraryThatTakesEveryIndexEnds) {
  // A 1.0 library has no call for its number of ports, so they can only be found by trying
  // indexes. This one refuses none as out of range, and the count has to stop at 256.
  SetSerialPath(FOLDER_C);
  EXPECT_EQ(NumPorts(), 256u);
}

TEST_F(Wirehub, PortCallsFollowTheLibraryVersion) {
  SetSerialPath(std::string(FOLDER_A) + ";" + FOLDER_B);
  void* full = nullptr;
  void* basic = nullptr;
  ASSERT_EQ(clSerialInit(0, &full), CL_ERR_NO_ERR);
  // Index 2 is the first port behind folderA's two, so this reference belongs to the 1.0 library.
  ASSERT_EQ(clSerialInit(2, &basic), CL_ERR_NO_ERR);
  CLUINT32 value = 0;
  EXPECT_EQ(clGetSupportedBaudRates(full, &value), CL_ERR_NO_ERR);
  EXPECT_EQ(value, CL_BAUDRATE_9600 | CL_BAUDRATE_115200);
  EXPECT_EQ(clSetBaudRate(full, CL_BAUDRATE_115200), CL_ERR_NO_ERR);
  // A valid code of the interface, but not one of the two this vendor accepts; its refusal must
  // come through unchanged.
  EXPECT_EQ(clSetBaudRate(full, CL_BAUDRATE_19200), CL_ERR_BAUD_RATE_NOT_SUPPORTED);
  EXPECT_EQ(clFlushPort(full), CL_ERR_NO_ERR);
  EXPECT_EQ(clGetNumBytesAvail(full, &value), CL_ERR_NO_ERR);
  EXPECT_EQ(clGetNumBytesAvail(full, nullptr), CL_ERR_INVALID_PTR);
  EXPECT_EQ(clGetSupportedBaudRates(full, nullptr), CL_ERR_INVALID_PTR);

  // The reference is open and valid, but a 1.0 library does not export these four functions.
  EXPECT_EQ(clFlushPort(basic), CL_ERR_FUNCTION_NOT_FOUND);
  EXPECT_EQ(clSetBaudRate(basic, CL_BAUDRATE_9600), CL_ERR_FUNCTION_NOT_FOUND);
  EXPECT_EQ(clGetNumBytesAvail(basic, &value), CL_ERR_FUNCTION_NOT_FOUND);
  EXPECT_EQ(clGetSupportedBaudRates(basic, &value), CL_ERR_FUNCTION_NOT_FOUND);
  // An address that was never handed out must be recognised without being dereferenced.
  EXPECT_EQ(clGetNumBytesAvail(reinterpret_cast<void*>(0x1234), &value), CL_ERR_INVALID_REFERENCE);
  clSerialClose(full);
  clSerialClose(basic);
  clSerialClose(basic);  // an unknown reference is ignored
}

// No call is made before the threads start, so they compete to load the libraries. A table built
// twice or seen half built would show up as a count other than 4.
TEST_F(Wirehub, ConcurrentFirstCallsBuildOneTable) {
  SetSerialPath(std::string(FOLDER_A) + ";" + FOLDER_B);
  std::vector<std::thread> threads;
  std::vector<CLUINT32> counts(8);
  std::vector<void*> refs(8);
  for (size_t i = 0; i < counts.size(); ++i)
    threads.emplace_back([&, i] {
      clGetNumPorts(&counts[i]);
      void* ref = nullptr;
      // Eight threads share four ports, for example threads 0 and 4 both try port 0. Nobody closes
      // a port before the join, so the second one finds it in use and its slot stays null.
      if (clSerialInit(static_cast<CLUINT32>(i % 4), &ref) == CL_ERR_NO_ERR) {
        char b[4] = "abc";
        CLUINT32 n = 3;
        clSerialWrite(ref, b, &n, 10);
        // Each thread writes only its own element and the vectors are not resized, so no lock is
        // needed.
        refs[i] = ref;
      }
    });
  for (auto& t : threads) t.join();
  for (CLUINT32 c : counts) EXPECT_EQ(c, 4u);
  int opened = 0;
  for (void* r : refs)
    if (r) {
      ++opened;
      clSerialClose(r);
    }
  EXPECT_EQ(opened, 4);  // each of the four ports opened exactly once
}

}  // namespace
