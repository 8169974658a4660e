// The display settings dialog on 8-bit and 12-bit frames: which choices it
// offers and what OK and the Enter key store in the document.
#include <gtest/gtest.h>

#include "DisplaySetting.h"
#include "image_buffer.h"
#include "test_document.h"

namespace grabstudio {
namespace {

class DisplaySettingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    LoadDisplaySettingTemplate();
  }
  void Frame(int bits, int pixelBits) {
    ReleaseImageBuffer(doc.rawImage);
    AllocImageBuffer(doc.rawImage, bits, 1, 8, 8);
    doc.general.pixelBits = pixelBits;
    doc.format.channels = 1;
  }
  CComboBox* List(CDisplaySetting& d) {
    return static_cast<CComboBox*>(d.GetDlgItem(IDC_BIT_RANGE_LIST));
  }
  test::TestDocument doc;
};

TEST_F(DisplaySettingTest, EightBitFramesOfferOnlyEightBits) {
  Frame(8, 8);
  CDisplaySetting dlg(&doc);
  ASSERT_TRUE(dlg.Create(IDD_DISPLAY_SETTING));
  EXPECT_TRUE(dlg.IsDlgButtonChecked(IDC_SHOW_8_BITS));
  EXPECT_FALSE(dlg.GetDlgItem(IDC_SHOW_16_BITS)->IsWindowEnabled());
  EXPECT_FALSE(List(dlg)->IsWindowEnabled());
  dlg.Store(false);
  EXPECT_FALSE(doc.eightBitWindow) << "the frame is not 16-bit";
  EXPECT_EQ(doc.bitRangeLsb, 0);
  dlg.DestroyWindow();
}

TEST_F(DisplaySettingTest, TwelveBitFramesChooseTheLsbOfTheWindow) {
  Frame(16, 12);
  CDisplaySetting dlg(&doc);
  ASSERT_TRUE(dlg.Create(IDD_DISPLAY_SETTING));
  EXPECT_EQ(List(dlg)->GetCount(), 5);  // LSB 0 to 4
  EXPECT_TRUE(dlg.IsDlgButtonChecked(IDC_SHOW_16_BITS));
  dlg.CheckRadioButton(IDC_SHOW_8_BITS, IDC_SHOW_ADAPTIVE, IDC_SHOW_8_BITS);
  dlg.On8Bits();
  List(dlg)->SetCurSel(4);
  dlg.Store(false);
  EXPECT_TRUE(doc.eightBitWindow);
  EXPECT_EQ(doc.bitRangeLsb, 4);
  EXPECT_FALSE(doc.adaptive);
  // "Adaptive" with Enter keeps the stored adaptive setting; OK stores it.
  dlg.CheckRadioButton(IDC_SHOW_8_BITS, IDC_SHOW_ADAPTIVE, IDC_SHOW_ADAPTIVE);
  dlg.OnWholeRange();
  dlg.Store(true);
  EXPECT_FALSE(doc.adaptive);
  dlg.Store(false);
  EXPECT_TRUE(doc.adaptive);
  EXPECT_FALSE(doc.eightBitWindow);
  dlg.DestroyWindow();
}

}  // namespace
}  // namespace grabstudio
