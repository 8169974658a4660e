// The COM-port manager's logic on the simulated machine: the boards it lists,
// Apply and Release with their board records, the number list and the status
// messages.
#include <fstream>

#include "port_fixture.h"
#include "port_manager.h"
#include "win32/comm.h"

namespace portwarden::test {
namespace {

// The table pairs a code and an error number with the exact text. The error number shows up just
// for the inf, bind and remove failures, as eight upper-case hex digits padded with zeros: 2 reads
// 00000002. The number 5 given with kSuccess and kPortInUse leaves no trace, and the unlisted code
// 42 reads as a success.
TEST(StatusMessages, KnownCodesTheirTextAnyOtherSuccess) {
  struct Case {
    int code;
    unsigned error;
    const char* text;
  } cases[] = {
      {kSuccess, 5, "Setting successful."},
      {kPortInUse, 5, "Selected serial port is in use."},
      {kInfBroken, 2, "Serial driver inf file has been broken.\n Status: 00000002."},
      {kBindFailed, 0xE000020B, "Binding frame grabber with com fail. \nStatus: E000020B."},
      {kRemoveFailed, 1, "Remove virtual serial port fail.\nStatus: 00000001."},
      {kNoNewNumber, 0, "Setting successful."},  // no number chosen: the device and its record stand
      {42, 1, "Setting successful."},
  };
  for (const Case& c : cases) EXPECT_EQ(StatusMessage({c.code, c.error, false}), c.text) << c.code;
}

// The version number holds one part per byte: 0x00010203 gives 1.2.3, and zero leaves the number
// out of the text. This test has no fixture, so it calls UseOwnFiles itself before it touches the
// registry.
TEST(BoardList, VersionTextAndBranding) {
  const std::string dir = UseOwnFiles() + ".branding";
  BrandingNames names;
  EXPECT_EQ(VersionText(names, 0x00010203), "Tarsel-CL Frame Grabber 1.2.3");
  EXPECT_EQ(VersionText(names, 0), "Tarsel-CL Frame Grabber");
  std::filesystem::create_directories(dir + "/Bin/Resource");
  RegSetKeyValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "Directory", REG_SZ, dir.c_str(),
                  static_cast<DWORD>(dir.size() + 1));
  // A file left by an earlier run would make the "not found" case below fail.
  std::filesystem::remove(dir + "/Bin/Resource/BoardConfig.ini");
  EXPECT_FALSE(LoadBranding().found);
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // LoadBranding reads it. The file sets the software name alone; family and version must keep
  // their defaults.
  std::ofstream(dir + "/Bin/Resource/BoardConfig.ini") << "[Config]\nSoftwareName=Studio X\n";
  BrandingNames found = LoadBranding();
  EXPECT_TRUE(found.found);
  EXPECT_EQ(found.software, "Studio X");
  EXPECT_EQ(found.family, "Camera Link");
  EXPECT_EQ(found.version, "V2.2.0");
}

// PCIe names match with exact letter case: "Camera Link" is listed, "camera link" is not. The USB3
// row is listed although its name has none of the Camera Link spellings.
TEST(BoardList, NamesThatAreListed) {
  struct Case {
    int type;
    const char* name;
    bool listed;
  } cases[] = {
      {kBoardTypePcie, "Tarsel Camera Link x4", true}, {kBoardTypePcie, "CL PCIe Frame Grabber_0", true},
      {kBoardTypePcie, "CameraLink board", true},     {kBoardTypePcie, "CXP-4 PCIe", false},
      {kBoardTypePcie, "camera link", false},         {kBoardTypeUsb3, "USB3 device", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsListedBoard(c.type, c.name), c.listed) << c.name;
}

// An empty subclass gives these cases their own suite name, which UseOwnFiles puts into the names
// of their registry file and runtime folder.
class Manager : public PortMachine {};

TEST_F(Manager, ListsTheBoardsWithThePortsThatExist) {
  DWORD seven = 7;  // a record naming a port that is not there
  ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, BoardRecordKey(kBoardTypePcie, 1).c_str(), "ComUserNumber",
                            REG_DWORD, &seven, sizeof seven),
            ERROR_SUCCESS);
  int denied = 0;
  BoardMap boards = EnumerateCameraLinkBoards([&] { ++denied; });
  ASSERT_EQ(boards.size(), 3u);
  // The map is keyed by display name, so the entries are regrouped by board index to compare them
  // in a known order.
  std::map<unsigned, int> comByIndex;
  for (const auto& [name, entry] : boards) {
    EXPECT_NE(name.find("CL"), std::string::npos) << name;
    EXPECT_EQ(entry.type, kBoardTypePcie);
    comByIndex[entry.index] = entry.comNumber;
  }
  // Board 1 reads 0 because its record now names COM7, which does not exist; boards 0 and 2 keep
  // COM10 and COM12.
  EXPECT_EQ(comByIndex, (std::map<unsigned, int>{{0, 10}, {1, 0}, {2, 12}}));
  EXPECT_EQ(denied, 0);
}

// Sends a command on the port and reads until the reply marker, by deadline.
std::string Ask(HANDLE h, const std::string& cmd, const std::string& last) {
  DWORD n = 0;
  if (!WriteFile(h, cmd.data(), static_cast<DWORD>(cmd.size()), &n, nullptr)) return "write failed";
  std::string got;
  // A read may time out with few or no bytes, so the reply is gathered over at most 20 reads. With
  // the caller's 300 ms read timeout that is about 6 seconds.
  for (int i = 0; i < 20 && !got.ends_with(last); ++i) {
    char buf[64];
    if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) return "read failed";
    got.append(buf, n);
  }
  return got;
}

TEST_F(Manager, ApplyOnABoardWithoutPortCreatesNumbersAndBindsIt) {
  BoardEntry board;  // channel 0 without a port
  BOOL restart = FALSE;
  // Board 0 starts out with COM10, so that port is removed first to reach the state under test.
  ASSERT_EQ(RemoveVirtualPorts(db_, &restart, kBoardTypePcie, 10), kSuccess);
  Outcome out = ApplyBinding(db_, board, 4);  // the entry of COM5
  EXPECT_EQ(StatusMessage(out), "Setting successful.");
  EXPECT_TRUE(out.restart);
  EXPECT_EQ(board.comNumber, 5);
  const std::string record = BoardRecordKey(kBoardTypePcie, 0);
  EXPECT_EQ(RegNumber(record, "ComSysNumber"), 5u);
  EXPECT_EQ(RegNumber(record, "ComUserNumber"), 5u);
  EXPECT_EQ(RegText(record, "DeviceName"), "");
  // The new port comes after the two that stayed, so the expected order is by device and not by
  // number.
  EXPECT_EQ(DevicesOf("*ZUNVC"), (std::vector<int>{11, 12, 5}));
  EXPECT_FALSE(Claimed(1));  // the number it was created with went back
  // The port reaches the camera of its board channel.
  HANDLE h = Hold(5);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Reads end after 300 ms and writes after 100 ms. Ask needs the read limit, because its 64-byte
  // buffer is larger than a short reply.
  COMMTIMEOUTS t{0, 0, 300, 0, 100};
  ASSERT_TRUE(SetCommTimeouts(h, &t));
  DCB dcb{};
  // The current settings are read first so that SetCommState changes nothing but the baud rate.
  ASSERT_TRUE(GetCommState(h, &dcb));
  dcb.BaudRate = 9600;
  ASSERT_TRUE(SetCommState(h, &dcb));
  EXPECT_TRUE(Ask(h, "nosuch\r", ">128\r").ends_with(">128\r"));
  CloseHandle(h);
}

TEST_F(Manager, ApplyToANumberInUseKeepsTheOldBinding) {
  BoardEntry board{10, 0, 0, kBoardTypePcie};
  // The choice is a zero-based list position, so 10 stands for COM11.
  Outcome out = ApplyBinding(db_, board, 10);  // COM11, the next channel's
  EXPECT_EQ(out.code, kPortInUse);
  EXPECT_EQ(StatusMessage(out), "Selected serial port is in use.");
  EXPECT_FALSE(out.restart);
  EXPECT_EQ(board.comNumber, 10);
  EXPECT_EQ(RegNumber(BoardRecordKey(kBoardTypePcie, 0), "ComUserNumber"), 10u);
  // No choice at all (code 9) keeps the port and writes its record: a success.
  out = ApplyBinding(db_, board, -1);
  EXPECT_EQ(out.code, kNoNewNumber);
  EXPECT_EQ(StatusMessage(out), "Setting successful.");
  EXPECT_EQ(board.comNumber, 10);
  EXPECT_FALSE(out.restart);
}

TEST_F(Manager, ReleaseRemovesThePortAndClearsTheBoardsOwnRecord) {
  BoardEntry board{11, 1, 0, kBoardTypePcie};
  Outcome out = ReleaseBinding(db_, board);
  EXPECT_EQ(out.code, kSuccess);
  EXPECT_EQ(board.comNumber, 0);
  // The value must be present and zero: RegNumber gives 0xFFFFFFFF for a missing one.
  EXPECT_EQ(RegNumber(BoardRecordKey(kBoardTypePcie, 1), "ComSysNumber"), 0u);
  EXPECT_EQ(RegNumber(BoardRecordKey(kBoardTypePcie, 0), "ComSysNumber"), 10u);
  EXPECT_FALSE(Exists(11));
  // A held port stays, and so does its record.
  BoardEntry held{12, 2, 0, kBoardTypePcie};
  // Hold opens the port with no sharing, which is what makes the release below report it as in
  // use.
  HANDLE h = Hold(12);
  EXPECT_EQ(ReleaseBinding(db_, held).code, kPortInUse);
  CloseHandle(h);
  EXPECT_EQ(held.comNumber, 12);
  EXPECT_EQ(RegNumber(BoardRecordKey(kBoardTypePcie, 2), "ComSysNumber"), 12u);
}

// Position n - 1 holds COMn, so entries[9] is COM10, claimed by a simulated port, while COM5
// carries no mark.
TEST_F(Manager, NumberListMarksTheClaimedNumbers) {
  std::vector<std::string> entries = PortListEntries(db_);
  ASSERT_EQ(entries.size(), 256u);
  EXPECT_EQ(entries[0], "COM1");
  EXPECT_EQ(entries[4], "COM5");
  EXPECT_EQ(entries[9], "COM10   (In Use)");
  EXPECT_EQ(entries[255], "COM256");
}

}  // namespace
}  // namespace portwarden::test
