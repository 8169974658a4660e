// Settings through the profile functions, the collections and worker threads.
#include <gtest/gtest.h>
#include <mfc/mfc.h>
#include <win32/registry.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

using namespace mfc;

namespace {

TEST(Profile, SettingsRoundTripInTheRegistryAndTheIniFile) {
  // A clean start: no settings left from an earlier run.
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Vorn\\ProfileTest");
  const char* data = std::getenv("VORN_DATA_DIR");
  // The result is ignored because the file need not exist. With VORN_DATA_DIR unset, the current
  // directory is used.
  std::remove((std::string(data ? data : ".") + "/ProfileTest.ini").c_str());
  // The same checks run against both stores. A new app is built for each pass, and only the
  // SetRegistryKey call makes them differ.
  for (bool registry : {true, false}) {
    CWinApp app("ProfileTest");
    if (registry) app.SetRegistryKey("Vorn");
    SCOPED_TRACE(registry ? "registry" : "ini");
    // The default comes back as a UINT, so -7 is compared as 4294967289. This read must find
    // nothing stored, which is why old settings are deleted first.
    EXPECT_EQ(app.GetProfileInt("Window", "Left", -7), static_cast<UINT>(-7));
    EXPECT_EQ(app.GetProfileString("Window", "Title", "none"), "none");
    ASSERT_TRUE(app.WriteProfileInt("Window", "Left", 120));
    ASSERT_TRUE(app.WriteProfileInt("Window", "Top", -4));
    ASSERT_TRUE(app.WriteProfileString("Window", "Title", "Camera 中文"));
    EXPECT_EQ(app.GetProfileInt("Window", "Left", 0), 120u);
    EXPECT_EQ(static_cast<int>(app.GetProfileInt("Window", "Top", 0)), -4);
    EXPECT_EQ(app.GetProfileString("Window", "Title"), "Camera 中文");
    // Another section keeps its own entries.
    EXPECT_EQ(app.GetProfileInt("Other", "Left", 3), 3u);
  }
}

TEST(Profile, RegistryValuesLiveUnderTheKeyAndProfile) {
  CWinApp app("Sensorpanel");
  app.SetRegistryKey("Vorn Cameras");
  ASSERT_TRUE(app.WriteProfileString("Settings", "Language", "1"));
  char buf[16] = {};
  DWORD size = sizeof buf;
  // Reading through the Windows API instead of the app pins the stored layout: Software, key,
  // profile and section form the path, and the entry is the value name.
  ASSERT_EQ(RegGetValueA(HKEY_CURRENT_USER, "Software\\Vorn Cameras\\Sensorpanel\\Settings", "Language", RRF_RT_REG_SZ,
                         nullptr, buf, &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(buf, "1");
  ASSERT_TRUE(app.WriteProfileString("Settings", "Language", nullptr));  // deletes
  EXPECT_EQ(app.GetProfileString("Settings", "Language", "gone"), "gone");
}

TEST(Collections, ArraysAndMaps) {
  CArray<int, int> a;
  // Growing the empty array to index 3 gives 0 0 0 9. Inserting two fives at 1 gives 0 5 5 0 0 9,
  // and removing the first leaves 5 5 0 0 9.
  a.SetAtGrow(3, 9);
  EXPECT_EQ(a.GetSize(), 4);
  EXPECT_EQ(a[0], 0);
  a.InsertAt(1, 5, 2);
  a.RemoveAt(0);
  std::vector<int> got(a.begin(), a.end());
  EXPECT_EQ(got, (std::vector<int>{5, 5, 0, 0, 9}));
  EXPECT_THROW(a.GetAt(5), std::out_of_range);
  // With five elements, index 4 is valid, but a count of 2 would run past the end.
  EXPECT_THROW(a.RemoveAt(4, 2), std::out_of_range);
  CStringArray s;
  s.Add("one");
  s.Add("two");
  EXPECT_EQ(s.GetUpperBound(), 1);
  EXPECT_EQ(s[1], "two");

  CMap<CString, LPCTSTR, int, int> m;
  m.SetAt("b", 2);
  m["a"] = 1;
  m.SetAt("c", 3);
  m.SetAt("b", 20);
  int v = 0;
  EXPECT_TRUE(m.Lookup("b", v));
  EXPECT_EQ(v, 20);
  EXPECT_FALSE(m.Lookup("z", v));
  EXPECT_TRUE(m.RemoveKey("a"));
  EXPECT_FALSE(m.RemoveKey("a"));
  std::vector<std::pair<CString, int>> order;
  for (POSITION pos = m.GetStartPosition(); pos;) {
    CString k;
    m.GetNextAssoc(pos, k, v);
    order.push_back({k, v});
  }
  // The comparison depends on order: "b" must come before "c", and the second SetAt must have
  // replaced 2 with 20 without adding an entry.
  EXPECT_EQ(order, (std::vector<std::pair<CString, int>>{{"b", 20}, {"c", 3}}));
}

// The cast is unchecked, so callers must pass a std::atomic<int>. It is atomic because the test
// thread reads the count while workers run.
UINT Work(void* p) {
  ++*static_cast<std::atomic<int>*>(p);
  return 42;
}

TEST(Threads, BeginThreadSuspendedRunsOnResume) {
  std::atomic<int> runs{0};
  CWinThread* t = AfxBeginThread(Work, &runs, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_TRUE(t);
  // This must be cleared while the thread is still suspended. Once running, it could finish and
  // delete its own object before Join and the delete below use it.
  t->m_bAutoDelete = FALSE;
  EXPECT_EQ(runs, 0);
  t->ResumeThread();
  EXPECT_EQ(t->Join(), 42u);
  EXPECT_EQ(runs, 1);
  delete t;
  // A self-deleting thread just runs.
  AfxBeginThread(Work, &runs);
  while (runs < 2) std::this_thread::yield();
}

}  // namespace
