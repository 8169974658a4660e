// The save dialog's lists and results, and the "Open Raw Image" dialog's
// answers and refusals, driven offscreen.
#include "file_dialogs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "image_saver.h"

using namespace grabstudio;
using namespace mfc;

namespace {

// Runs the save and raw image dialogs without a person. For the save dialog, a hook receives the
// open dialog, reads its lists through Entries, makes choices and returns the button to press. The
// raw dialog is opened modeless and confirmed by a direct OnOK, or confirms itself with a posted
// OK. Message boxes are answered at once and their texts kept in the fixture. The frame and
// settings must be filled in before a dialog is built on them.
std::vector<CString> Entries(CWnd& dlg, int id) {
  auto* combo = static_cast<CComboBox*>(dlg.GetDlgItem(id));
  std::vector<CString> out;
  for (int i = 0; i < combo->GetCount(); ++i) {
    CString s;
    combo->GetLBText(i, s);
    out.push_back(s);
  }
  return out;
}

// Selects an entry the way a click does: the selection, then the notice.
void Choose(CWnd& dlg, int id, int index) {
  CWnd* combo = dlg.GetDlgItem(id);
  // Setting the selection from code sends no CBN_SELCHANGE, so the notice has to be sent by hand
  // or the dialog's handlers would not run.
  static_cast<CComboBox*>(combo)->SetCurSel(index);
  dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                  reinterpret_cast<LPARAM>(combo->m_hWnd));
}

void SaveShot(QWidget& w, const char* name) {
  const char* bin = std::getenv("VORN_BINARY_DIR");
  // A fatal assertion leaves only this helper, so the calling test goes on. It also keeps a null
  // pointer out of the QString below.
  ASSERT_NE(bin, nullptr);
  QString dir = QString(bin) + "/screenshots/grabstudio";
  QDir().mkpath(dir);
  EXPECT_TRUE(w.grab().save(dir + "/" + name));
}

class FileDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    LoadFileDialogTemplates();
    SetMessageBoxHandler([this](const CString& text, const CString&, UINT) {
      messages.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    // The hook is static and the tests' lambdas capture locals by reference, while the message
    // handler captures the fixture. Both must be gone before the next test.
    CFileDialog::SetHook(nullptr);
    SetMessageBoxHandler(nullptr);
  }
  // A frame of `bits` storage and `pixelBits` / `channels` significant bits.
  void Frame(int bits, int channels, int pixelBits) {
    // Only the description of the frame is set; no pixels are allocated. The pixel bits count all
    // channels together, so 30 bits in 3 channels are 10 each.
    frame.bits = bits;
    frame.channels = channels;
    general.pixelBits = pixelBits;
    format.channels = channels;
  }
  ImageBuffer frame;
  GeneralSettings general;
  ImageFormatSettings format;
  ImageSaveMemory memory;
  std::vector<CString> messages;
};

TEST_F(FileDialogsTest, TwelveBitFrameOffersFiveShiftsAndChoiceReachesSaver) {
  // Eight bits out of twelve can start at bit 0 to 12 - 8 = 4, which gives the five shifts
  // expected below.
  Frame(16, 1, 12);
  memory.intercept = false;
  std::vector<CString> shifts, formats;
  bool disabledAtFirst = false;
  int barBlack = 0;
  CFileDialog::SetHook([&](QFileDialog& dlg, CFileDialog& self) {
    shifts = Entries(self, IDC_BIT_RANGE_LSB);
    formats = Entries(self, IDC_DATA_FORMAT);
    // This is read before any choice is made, because choosing "8 bits" is what makes the shift
    // list usable.
    disabledAtFirst = !self.GetDlgItem(IDC_BIT_RANGE_LSB)->IsWindowEnabled();
    Choose(self, IDC_DATA_FORMAT, 0);  // "8 bits" selects shift "0"
    EXPECT_EQ(static_cast<CComboBox*>(self.GetDlgItem(IDC_BIT_RANGE_LSB))->GetCurSel(), 0);
    Choose(self, IDC_BIT_RANGE_LSB, 4);
    dlg.selectNameFilter("TIFF(*.tif)");
    dlg.selectFile("/tmp/frame.tif");
    SaveShot(dlg, "save_dialog.png");
    // The bit-range picture blackens the eight kept bits of its bar.
    const QImage shot = dlg.grab().toImage();
    // The bar lies in the lowest 60 rows of the dialog, so only pure black pixels there are
    // counted.
    for (int y = shot.height() - 60; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) barBlack += qGray(shot.pixel(x, y)) == 0;
    return IDOK;
  });
  CMolbFileDialog dlg(ImageSaveFilter(), &frame, general, format, false, memory);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_GT(barBlack, 500);
  EXPECT_EQ(shifts, (std::vector<CString>{"0", "1", "2", "3", "4"}));
  EXPECT_EQ(formats, (std::vector<CString>{"8 bits", "16 bits"}));
  EXPECT_TRUE(disabledAtFirst);  // "8 bits" was not chosen last time
  // Filter indexes start at 1, so TIFF is the fourth entry of the filter.
  EXPECT_EQ(dlg.m_ofn.nFilterIndex, 4u);
  ImageSaver saver;
  // The saver gets the choice only through this call, which needs the fields left by an accepted
  // DoModal.
  dlg.ApplyTo(saver);
  EXPECT_TRUE(saver.to8Bit);
  EXPECT_EQ(saver.lsbShift, 4);
  EXPECT_TRUE(memory.intercept);
  EXPECT_EQ(memory.shiftIntercept, 4);
}

TEST_F(FileDialogsTest, ShiftEntriesFollowSignificantBits) {
  struct Case {
    int channels, pixelBits;
    std::vector<CString> shifts;
  } cases[] = {
      {3, 30, {"0", "1", "2"}},
      {1, 16, {"0", "1", "2", "3", "4", "5", "6", "7", "8"}},
      {1, 8, {"0"}},
      {1, 40, {"0", "1", "2", "3", "4", "5", "6", "7", "8"}},  // beyond 16 bits
  };
  // The highest shift is the bits per channel minus 8: 30 / 3 = 10 gives 2, and 16 gives 8. The
  // 40-bit case is limited to 16 bits and so also ends at 8.
  for (const Case& c : cases) {
    Frame(16, c.channels, c.pixelBits);
    std::vector<CString> shifts;
    CFileDialog::SetHook([&](QFileDialog&, CFileDialog& self) {
      shifts = Entries(self, IDC_BIT_RANGE_LSB);
      return IDCANCEL;
    });
    CMolbFileDialog dlg(ImageSaveFilter(), &frame, general, format, false, memory);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(shifts, c.shifts) << c.pixelBits;
  }
}

TEST_F(FileDialogsTest, RememberedChoiceIsRestoredAndSixteenBitsClearsShift) {
  Frame(16, 1, 12);
  // The values are image type, the 8-bit choice and the shift. With 12 bits the list ends at 4, so
  // the remembered 9 becomes 4.
  memory = {0, true, 9};  // a shift beyond the list falls to the top 8 bits
  int restored = -1;
  CFileDialog::SetHook([&](QFileDialog& dlg, CFileDialog& self) {
    restored = static_cast<CComboBox*>(self.GetDlgItem(IDC_BIT_RANGE_LSB))->GetCurSel();
    Choose(self, IDC_DATA_FORMAT, 1);
    dlg.selectFile("/tmp/frame.bmp");
    return IDOK;
  });
  CMolbFileDialog dlg(ImageSaveFilter(), &frame, general, format, false, memory);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(restored, 4);
  EXPECT_FALSE(dlg.to8Bit);
  EXPECT_EQ(dlg.lsbShift, 0);
  // ApplyTo was not called, so the accepted dialog itself updates the memory.
  EXPECT_FALSE(memory.intercept);
}

TEST_F(FileDialogsTest, ImageTypeListFollowsFrame) {
  struct Case {
    int channels;
    bool bayer;
    std::vector<CString> types;
  } cases[] = {
      {4, false, {"RGB", "Mono", "RGBC"}},
      {1, true, {"Gray", "BGGR", "RGGB", "GBRG", "GRBG"}},
      {3, false, {}},
  };
  for (const Case& c : cases) {
    Frame(8, c.channels, 8 * c.channels);
    general.bayerEnabled = c.bayer;
    // The remembered type is entry 2, "RGBC" or "RGGB" in the first two cases. The three-channel
    // frame has no list, so its dialog must answer 0 instead.
    memory = {2, false, 0};
    std::vector<CString> types, formats;
    bool visible = false, rangeEnabled = true;
    CFileDialog::SetHook([&](QFileDialog& dlg, CFileDialog& self) {
      types = Entries(self, IDC_IMAGE_TYPE);
      formats = Entries(self, IDC_DATA_FORMAT);
      // The state of the controls is taken inside the hook, while the dialog is still open.
      visible = self.GetDlgItem(IDC_IMAGE_TYPE)->IsWindowVisible();
      rangeEnabled = self.GetDlgItem(IDC_BIT_RANGE_LSB)->IsWindowEnabled();
      dlg.selectFile("/tmp/frame.bmp");
      return IDOK;
    });
    CMolbFileDialog dlg(ImageSaveFilter(), &frame, general, format, false, memory);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(types, c.types) << c.channels;
    EXPECT_EQ(visible, !c.types.empty()) << c.channels;
    EXPECT_EQ(formats, std::vector<CString>{"8 bits"});
    EXPECT_FALSE(rangeEnabled);
    // The frame already has 8-bit samples, so there is nothing to reduce and the flag stays off
    // even though "8 bits" is the only entry.
    EXPECT_FALSE(dlg.to8Bit);
    EXPECT_EQ(dlg.imageType, c.types.empty() ? 0 : 2);
  }
}

TEST_F(FileDialogsTest, LargeFrameAcceptsOnlyRawAndZqi) {
  Frame(8, 1, 8);
  struct Case {
    const char* filter;
    INT_PTR result;
  } cases[] = {{"PNG(*.png)", IDCANCEL}, {"raw(*.raw)", IDOK}, {"zqi(*.zqi)", IDOK}};
  for (const Case& c : cases) {
    messages.clear();
    CFileDialog::SetHook([&](QFileDialog& dlg, CFileDialog&) {
      dlg.selectNameFilter(c.filter);
      // The name has no extension, so the selected filter alone decides the format.
      dlg.selectFile("/tmp/big");
      return IDOK;
    });
    // The fifth argument marks the frame as large; the small frame set up above shows that the
    // flag decides, not the frame's own fields.
    CMolbFileDialog dlg(ImageSaveFilter(), &frame, general, format, true, memory);
    // A refused name keeps the dialog open; the test's hook then gives up.
    EXPECT_EQ(dlg.DoModal(), c.result) << c.filter;
    EXPECT_EQ(messages,
              c.result == IDOK
                  ? std::vector<CString>{}
                  : std::vector<
                        CString>{"Big data images currently only support raw and zqi file formats"})
        << c.filter;
  }
}

TEST_F(FileDialogsTest, MemoryOutlivesTheProgramInProfileSection) {
  std::string dir = ::testing::TempDir() + "gs_dialog_profile";
  QDir().mkpath(QString::fromStdString(dir));
  const char* was = std::getenv("VORN_DATA_DIR");
  // The text is copied because setenv may invalidate the pointer from getenv. Afterwards the
  // pointer is only tested for null.
  std::string previous = was ? was : "";
  setenv("VORN_DATA_DIR", dir.c_str(), 1);
  // A profile left by an earlier run could otherwise supply the values expected below.
  std::remove((dir + "/DialogProfile.ini").c_str());
  {
    // The inner scope ends this application before the second one is made, so the second has to
    // find the values in the stored profile.
    CWinApp app("DialogProfile");
    app.WriteProfileInt("ImageSave", "ImageType", -3);
    EXPECT_EQ(ImageSaveMemory::Load(&app).imageType, 0);  // negative reads as 0
    ImageSaveMemory stored{2, true, 3};
    stored.Store(&app);
  }
  CWinApp app("DialogProfile");
  EXPECT_EQ(ImageSaveMemory::Load(&app), (ImageSaveMemory{2, true, 3}));
  // The environment belongs to the whole process, so later tests would otherwise use the temporary
  // directory.
  if (was)
    setenv("VORN_DATA_DIR", previous.c_str(), 1);
  else
    unsetenv("VORN_DATA_DIR");
}

class RawDialogTest : public FileDialogsTest {
 protected:
  // Opens the dialog modeless, types the fields and presses OK.
  bool Press(COpenRawImageDlg& dlg, const char* start, const char* width, const char* height) {
    dlg.SetDlgItemText(IDC_RAW_DATA_START, start);
    dlg.SetDlgItemText(IDC_RAW_WIDTH, width);
    dlg.SetDlgItemText(IDC_RAW_HEIGHT, height);
    // A refused entry leaves the window open and its handle set, so Press returns false. An
    // accepted one destroys the window, and the answers stay in the dialog object.
    dlg.OnOK();
    return dlg.m_hWnd == nullptr;  // a modeless dialog goes on OK
  }
};

TEST_F(RawDialogTest, AnswersReachTheRequest) {
  COpenRawImageDlg dlg;
  // The file size is 640 * 480 pixels of 3 channels with 2 bytes each, 1843200 bytes.
  dlg.SetInitialValues(640, 480, 3, 16, 0, 640 * 480 * 6);
  ASSERT_TRUE(dlg.Create(IDD_OPEN_RAW_IMAGE));
  CString size;
  dlg.GetDlgItemText(IDC_RAW_FILE_SIZE, size);
  EXPECT_EQ(size, "1843200");
  EXPECT_TRUE(dlg.IsDlgButtonChecked(IDC_RAW_CHANNELS_3));
  EXPECT_TRUE(dlg.IsDlgButtonChecked(IDC_RAW_DEPTH_16));
  SaveShot(*dlg.GetClientWidget()->window(), "open_raw_image.png");
  dlg.CheckRadioButton(IDC_RAW_CHANNELS_1, IDC_RAW_CHANNELS_4, IDC_RAW_CHANNELS_4);
  dlg.CheckRadioButton(IDC_RAW_DEPTH_8, IDC_RAW_DEPTH_16, IDC_RAW_DEPTH_8);
  EXPECT_TRUE(Press(dlg, "0", "320", "240"));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(dlg.offset, 0);
  EXPECT_EQ(dlg.width, 320);
  EXPECT_EQ(dlg.height, 240);
  EXPECT_EQ(dlg.channels, 4);
  EXPECT_EQ(dlg.bits, 8);
}

TEST_F(RawDialogTest, BadGeometryIsRefusedWithMessage) {
  struct Case {
    const char *start, *width, *height;
    const char* message;
  } cases[] = {
      {"1000", "10", "10", "The data start position is greater than or equal to the file size."},
      {"1001", "10", "10", "The data start position is greater than or equal to the file size."},
      {"0", "0", "10", "Please enter an integer between 1 and 2147483647."},
      {"0", "10", "abc", "Please enter an integer."},
      {"-1", "10", "10", "Please enter an integer between 0 and 2147483647."},
  };
  for (const Case& c : cases) {
    messages.clear();
    COpenRawImageDlg dlg;
    // The file has 1000 bytes, so 999 is the last possible start and 1000 is already refused.
    dlg.SetInitialValues(10, 10, 1, 8, 0, 1000);
    ASSERT_TRUE(dlg.Create(IDD_OPEN_RAW_IMAGE));
    EXPECT_FALSE(Press(dlg, c.start, c.width, c.height))
        << c.start << " " << c.width << " " << c.height;
    // Exactly one message is expected: checking stops at the first bad field.
    ASSERT_EQ(messages.size(), 1u) << c.width;
    EXPECT_EQ(messages[0], c.message);
    // The refused dialog is still open and must be closed before its object goes out of scope.
    dlg.DestroyWindow();
  }
}

// A person typing a geometry and pressing OK once the dialog is up.
struct TypedRawDialog : COpenRawImageDlg {
  // The test must set all three before the dialog opens, as they have no defaults. They are not
  // copied, so the texts must outlive the dialog.
  const char *start, *width, *height;
  BOOL OnInitDialog() override {
    // The base class goes first, so that its initial values do not replace the typed ones.
    COpenRawImageDlg::OnInitDialog();
    SetDlgItemText(IDC_RAW_DATA_START, start);
    SetDlgItemText(IDC_RAW_WIDTH, width);
    SetDlgItemText(IDC_RAW_HEIGHT, height);
    CheckRadioButton(IDC_RAW_DEPTH_8, IDC_RAW_DEPTH_16, IDC_RAW_DEPTH_16);
    // A posted OK is handled only after this function has returned and messages are being
    // processed; a sent one would close the dialog during its own setup.
    PostMessage(WM_COMMAND, IDOK, 0);
    return TRUE;
  }
};

// A minimal document for the reader: it owns the settings, collects the output messages and passes
// the geometry question to the dialog. The dialog pointer must be set before a raw file is read,
// since it is dereferenced without a check.
struct RawDocument : ImageDocument {
  GeneralSettings general;
  ImageFormatSettings format;
  std::vector<std::string> output;
  TypedRawDialog* dialog = nullptr;
  GeneralSettings& General() override { return general; }
  ImageFormatSettings& Format() override { return format; }
  void OutputMessage(const std::string& text) override { output.push_back(text); }
  bool AskRawImageGeometry(RawImageRequest& request) override {
    return AskRawImageGeometryWithDialog(request, *dialog);
  }
};

TEST_F(RawDialogTest, DialogGeometryOpensRawFile) {
  // A 2-byte preamble, then 3 x 2 pixels of 16 bits.
  const std::vector<uint8_t> bytes = {0xEE, 0xEE, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0};
  std::string path = ::testing::TempDir() + "dialog_frame.raw";
  {
    // Leaving the scope closes the stream, so all bytes are in the file before it is read.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  TypedRawDialog dlg;
  // Start 2 plus 3 * 2 pixels of 2 bytes makes 14, exactly the length of the file.
  dlg.start = "2";
  dlg.width = "3";
  dlg.height = "2";
  RawDocument doc;
  doc.dialog = &dlg;
  ASSERT_TRUE(ReadRawImageFile(doc, path, "raw")) << (doc.output.empty() ? "" : doc.output.back());
  EXPECT_TRUE(messages.empty());
  ASSERT_EQ(doc.rawImage->width, 3);
  EXPECT_EQ(doc.rawImage->height, 2);
  EXPECT_EQ(doc.rawImage->bits, 16);
  EXPECT_EQ(doc.rawImage->channels, 1);
  EXPECT_EQ(doc.rawDataStart, 2);
  double first[4], last[4];
  GetPixelValue(doc.rawImage, first, 0, 0);
  // The row comes before the column: row 1, column 2 is the last of the six pixels.
  GetPixelValue(doc.rawImage, last, 1, 2);
  EXPECT_EQ(first[0], 1);  // the preamble is skipped
  EXPECT_EQ(last[0], 6);
  std::remove(path.c_str());
}

TEST_F(RawDialogTest, UnknownChannelsAndBitsKeepTheChoice) {
  COpenRawImageDlg dlg;
  dlg.SetInitialValues(8, 8, 4, 16, 0, 100);
  // Neither 2 channels nor 12 bits is taken over, so both keep the values of the first call. No
  // window is needed for this.
  dlg.SetInitialValues(8, 8, 2, 12, 0, 100);
  EXPECT_EQ(dlg.channels, 4);
  EXPECT_EQ(dlg.bits, 16);
}

}  // namespace
