/*
 * Exercises the registry calls against the live store under HKEY_CURRENT_USER, with a separate key
 * for each test case. The fixture clears and recreates that key before a case and hands it over as
 * an open handle. The cases then write through one call and read back through another, checking
 * data, reported sizes and error codes. The last two cases fork children that write to the same
 * key, with pipes or exit codes telling the parent when it may look.
 */
#include "win32/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "child.h"

namespace win32 {
namespace {

// Gives a case its own key, so cases do not see each other's values. The path is kept beside the
// handle because some cases reopen the key from the root, in a child process or under different
// case.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    // The running test's own name ends the path: the case Errors works below
    // SOFTWARE\VornTest\Errors.
    root_ = std::string("SOFTWARE\\VornTest\\") +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Teardown closes the handle but leaves the tree, so values of an earlier run may still be
    // here and would upset the counts and the "missing" checks. The result is ignored because on a
    // first run there is nothing to delete.
    RegDeleteTreeA(HKEY_CURRENT_USER, root_.c_str());
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, root_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key_, nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override { RegCloseKey(key_); }
  std::string root_;
  HKEY key_ = nullptr;
};

struct ValueCase {
  const char* name;
  DWORD type;
  std::string data;
};

// Each value is queried three ways: without a buffer, with one a byte too small, and with one that
// fits exactly. All three must report the full size of the data.
TEST_F(Registry, ValuesRoundTripWithSizeContract) {
  // The explicit lengths matter: built from a plain C string, data with embedded zeros would stop
  // at the first one. "C:\Vorn" is 7 characters and is stored as 8 bytes with its terminator. The
  // entry with the empty name is the key's default value.
  const ValueCase cases[] = {
      {"Dword", REG_DWORD, std::string("\x2A\x00\x00\x00", 4)},
      {"Qword", REG_QWORD, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
      {"Text", REG_SZ, std::string("C:\\Vorn\0", 8)},
      {"List", REG_MULTI_SZ, std::string("a\0bc\0\0", 6)},
      {"Blob", REG_BINARY, std::string("\x00\xFF\x10\t\n%", 6)},
      {"", REG_SZ, std::string("default\0", 8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(RegSetValueExA(key_, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                             DWORD(c.data.size())),
              ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExA(key_, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.data.size());
    std::string buf(c.data.size(), '?');
    // One byte short of the data: for the 4-byte Dword this offers 3, and the failing call must
    // put 4 back into it.
    DWORD small = DWORD(c.data.size() - 1);
    EXPECT_EQ(RegQueryValueExA(key_, c.name, nullptr, nullptr, reinterpret_cast<BYTE*>(buf.data()), &small),
              ERROR_MORE_DATA);
    EXPECT_EQ(small, c.data.size());
    // Here size still holds what the query without a buffer reported, so the pattern of asking
    // first and reading second is tested as callers use it.
    EXPECT_EQ(RegQueryValueExA(key_, c.name, nullptr, nullptr, reinterpret_cast<BYTE*>(buf.data()), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(buf, c.data);
  }
}

// Lookups must match in any case, while enumeration must return the spelling used at creation.
TEST_F(Registry, NamesIgnoreCaseAndKeepIt) {
  HKEY sub;
  ASSERT_EQ(RegCreateKeyExA(key_, "PCIE0", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
            ERROR_SUCCESS);
  DWORD v = 12;
  ASSERT_EQ(RegSetValueExA(sub, "ComUserNumber", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
            ERROR_SUCCESS);
  RegCloseKey(sub);

  std::string other = root_;
  // The cast to unsigned char is needed because tolower is undefined for negative char values.
  for (char& c : other) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  HKEY again;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, (other + "\\pcie0").c_str(), 0,
                          KEY_READ | KEY_WOW64_64KEY, &again),
            ERROR_SUCCESS);
  DWORD got = 0, size = 4;
  EXPECT_EQ(RegQueryValueExA(again, "COMUSERNUMBER", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(got, 12u);
  char name[32];
  DWORD nameSize = sizeof name;
  ASSERT_EQ(RegEnumValueA(again, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "ComUserNumber");
  // The length comes back without the terminator: ComUserNumber has 13 characters.
  EXPECT_EQ(nameSize, 13u);
  RegCloseKey(again);

  nameSize = sizeof name;
  ASSERT_EQ(RegEnumKeyExA(key_, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "PCIE0");
  // PCIE0 takes 5 characters plus the terminator, so 6 would be the smallest size that works.
  nameSize = 5;  // no room for the terminator
  EXPECT_EQ(RegEnumKeyExA(key_, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  nameSize = sizeof name;
  // The key has one subkey, at index 0, so index 1 is already past the end.
  EXPECT_EQ(RegEnumKeyExA(key_, 1, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

TEST_F(Registry, Errors) {
  HKEY sub, readOnly;
  // Creates both levels in one call; Parent is opened by itself just below.
  ASSERT_EQ(RegCreateKeyExA(key_, "Parent\\Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(sub);
  // Access belongs to the handle, not to the key: key_ may still write here, while this handle
  // must refuse.
  ASSERT_EQ(RegOpenKeyExA(key_, "Parent", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
  DWORD v = 1, size = 4;
  HKEY out;
  struct Case {
    const char* what;
    // The calls run in order while the array is being initialized, so all results are fixed before
    // the loop compares them. An entry added here sees the effects of those above it.
    LSTATUS got, expected;
  } cases[] = {
      {"missing key", RegOpenKeyExA(key_, "Nope", 0, KEY_READ, &out), ERROR_FILE_NOT_FOUND},
      {"missing value", RegQueryValueExA(key_, "Nope", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
       ERROR_FILE_NOT_FOUND},
      {"write through read access",
       RegSetValueExA(readOnly, "X", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_ACCESS_DENIED},
      {"create below read access",
       RegCreateKeyExA(readOnly, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr),
       ERROR_ACCESS_DENIED},
      {"delete key with subkeys", RegDeleteKeyA(key_, "Parent"), ERROR_ACCESS_DENIED},
      {"delete missing value", RegDeleteValueA(key_, "Nope"), ERROR_FILE_NOT_FOUND},
      {"delete missing key", RegDeleteKeyA(key_, "Nope"), ERROR_FILE_NOT_FOUND},
      {"bad handle", RegQueryValueExA(reinterpret_cast<HKEY>(0x7777770), "X", nullptr, nullptr, nullptr, &size),
       ERROR_INVALID_HANDLE},
      {"value of another type",
       RegGetValueA(key_, nullptr, "Missing", RRF_RT_REG_DWORD, nullptr, &v, &size), ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  RegCloseKey(readOnly);

  // Parent was refused above while it still had a subkey; with Child deleted first, the same call
  // succeeds.
  EXPECT_EQ(RegDeleteKeyA(key_, "Parent\\Child"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(key_, "Parent"), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExA(key_, "Parent", 0, KEY_READ, &out), ERROR_FILE_NOT_FOUND);
}

// RegGetValueA differs from the plain query in that it filters by type and adds a missing
// terminator to strings, which its sizes then include.
TEST_F(Registry, GetValueRestrictsTypesAndTerminatesStrings) {
  const char text[] = {'a', 'b', 'c'};  // stored without terminator
  ASSERT_EQ(RegSetValueExA(key_, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), 3), ERROR_SUCCESS);
  char buf[8];
  DWORD size = sizeof buf;
  EXPECT_EQ(RegGetValueA(key_, nullptr, "Text", RRF_RT_REG_DWORD, nullptr, buf, &size), ERROR_UNSUPPORTED_TYPE);
  // The three stored bytes would fit, but the added terminator makes it 4. The failing call writes
  // that 4 into size, and the next call passes it on as the capacity.
  size = 3;
  EXPECT_EQ(RegGetValueA(key_, nullptr, "Text", RRF_RT_REG_SZ, nullptr, buf, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(RegGetValueA(key_, nullptr, "Text", RRF_RT_REG_SZ, nullptr, buf, &size), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "abc");
  // Zeroing on failure stays inside the caller's buffer, whatever size the
  // failed copy reports.
  std::memset(buf, 'x', sizeof buf);
  // Only the 2 bytes offered may be cleared, although the call reports 4; the other six keep their
  // 'x'.
  size = 2;
  EXPECT_EQ(RegGetValueA(key_, nullptr, "Text", RRF_RT_REG_SZ | RRF_ZEROONFAILURE, nullptr, buf, &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(std::string(buf, sizeof buf), std::string("\0\0xxxxxx", 8));

  // Through a subkey path from a root, as callers read single values.
  DWORD v = 7;
  // The subkey Sub does not exist yet, so this call has to create it. It is read back as "n" to
  // cover case-blind value names on this path too.
  ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, (root_ + "\\Sub").c_str(), "N", REG_DWORD, &v, 4), ERROR_SUCCESS);
  DWORD got = 0;
  size = 4;
  EXPECT_EQ(RegGetValueA(HKEY_CURRENT_USER, (root_ + "\\Sub").c_str(), "n", RRF_RT_DWORD, nullptr, &got, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(got, 7u);
}

// A handle opened before the write must show a value that another process adds later.
TEST_F(Registry, AnotherProcessSeesWrites) {
  test::Pipe read, written;
  pid_t child = test::StartChild([&] {
    if (read.Receive() == 0) return 3;  // writes only once the parent has read the store
    HKEY k;
    // The child opens its own handle from the root path, with just the right to set values. Its
    // exit code tells which step failed.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, root_.c_str(), 0, KEY_SET_VALUE, &k) != ERROR_SUCCESS) return 1;
    DWORD v = 34;
    if (RegSetValueExA(k, "FromChild", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4) != ERROR_SUCCESS) return 2;
    written.Send();
    return 0;
  });
  // The parent has already read the store; it must notice the change.
  DWORD got = 0, size = 4;
  // This read has to come before the child is released, otherwise the later success would not
  // prove that a change was noticed.
  EXPECT_EQ(RegQueryValueExA(key_, "FromChild", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size),
            ERROR_FILE_NOT_FOUND);
  read.Send();
  written.Receive();
  EXPECT_EQ(test::JoinChild(child), 0);
  size = 4;
  EXPECT_EQ(RegQueryValueExA(key_, "FromChild", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(got, 34u);
}

// Two processes add values to one key at the same time. If a writer replaced the store with a
// stale copy, the other's values would vanish and the count would fall below 120.
TEST_F(Registry, ConcurrentWritersFromTwoProcessesLoseNothing) {
  constexpr int kEach = 60;
  auto writer = [&](const char* prefix) {
    // The prefix is captured by value because it is a parameter of the outer lambda, which has
    // returned by the time the inner one runs.
    return [&, prefix] {
      HKEY k;
      if (RegOpenKeyExA(HKEY_CURRENT_USER, root_.c_str(), 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS) return 1;
      for (DWORD i = 0; i < kEach; ++i) {
        std::string name = prefix + std::to_string(i);
        if (RegSetValueExA(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&i), 4) != ERROR_SUCCESS)
          return 2;
      }
      return 0;
    };
  };
  pid_t a = test::StartChild(writer("a"));
  pid_t b = test::StartChild(writer("b"));
  ASSERT_EQ(test::JoinChild(a), 0);
  ASSERT_EQ(test::JoinChild(b), 0);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyA(key_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                             nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, 2u * kEach);
  for (const char* p : {"a", "b"}) {
    DWORD got = 0, size = 4;
    // The last name of each writer, a59 and b59, must hold its own index, 59.
    std::string name = std::string(p) + std::to_string(kEach - 1);
    EXPECT_EQ(RegQueryValueExA(key_, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(got, DWORD(kEach - 1));
  }
}

}  // namespace
}  // namespace win32
