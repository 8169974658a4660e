// The two dialogs through which the user names and describes image files: the
// single-image save dialog with its image-type and bit-depth lists, and the
// geometry dialog of headerless ".raw" files.
#pragma once

#include <mfckit/BaseDialogEx.h>
#include <mfc/mfc.h>

#include "image_buffer.h"
#include "image_document.h"
#include "image_settings.h"

namespace grabstudio {

class ImageSaver;

enum : mfc::UINT {
  IDD_IMAGE_SAVE_EXTRA = 464,
  IDD_OPEN_RAW_IMAGE = 484,
  IDC_IMAGE_TYPE = 1005,
  IDC_DATA_FORMAT = 1006,
  IDC_BIT_RANGE_LSB = 1278,
  IDC_BIT_RANGE_PICTURE = 1279,
  IDC_IMAGE_TYPE_LABEL = 1280,
  IDC_RAW_WIDTH = 1049,
  IDC_RAW_HEIGHT = 1050,
  IDC_RAW_DATA_START = 1051,
  IDC_RAW_CHANNELS_1 = 1345,
  IDC_RAW_CHANNELS_3 = 1346,
  IDC_RAW_CHANNELS_4 = 1347,
  IDC_RAW_DEPTH_8 = 1348,
  IDC_RAW_DEPTH_16 = 1349,
  IDC_RAW_FILE_SIZE = 1350,
};

// Registers the templates of both dialogs (once per process is enough).
void LoadFileDialogTemplates();

// The save filter, whose indices are 1 bitmap, 2 JPEG, 3 PNG, 4 TIFF, 5 raw, 6 zqi.
mfc::CString ImageSaveFilter();
enum : mfc::DWORD { kFilterRaw = 5, kFilterZqi = 6 };

// The save dialog's memory between uses: profile section "ImageSave".
struct ImageSaveMemory {
  int imageType = 0;
  bool intercept = false;  // "8 bits" was chosen last time
  int shiftIntercept = 0;
  static ImageSaveMemory Load(mfc::CWinApp* app);
  void Store(mfc::CWinApp* app) const;
  bool operator==(const ImageSaveMemory&) const = default;
};

class CMolbFileDialog : public mfc::CFileDialog {
 public:
  // `frame` and the settings decide the lists; `largeFrame` restricts the
  // file types to raw and zqi; `memory` is read on opening and updated on OK.
  CMolbFileDialog(mfc::LPCTSTR filter, const ImageBuffer* frame, const GeneralSettings& general,
                  const ImageFormatSettings& format, bool largeFrame, ImageSaveMemory& memory,
                  mfc::CWnd* parent = nullptr);

  // Results, read after the dialog closed with OK.
  bool to8Bit = false;
  int lsbShift = 0;
  int imageType = 0;
  // Copies the results into the saver's options.
  void ApplyTo(ImageSaver& saver) const;

  mfc::BOOL OnInitDialog() override;
  mfc::BOOL OnFileNameOK() override;
  // The application's dialog font for every child control; none keeps the template's.
  mfc::CFont* dialogFont = nullptr;
  // Bits per sample that the bit-range picture shows.
  int PictureBits() const;

 private:
  afx_msg void OnDataFormatChange();
  afx_msg void OnImageTypeChange();
  afx_msg void OnBitRangeChange() { Invalidate(); }
  afx_msg void OnPaint();
  void ApplyDataFormat(bool resetShift);
  mfc::CComboBox* Combo(int id) { return static_cast<mfc::CComboBox*>(GetDlgItem(id)); }

  const ImageBuffer* frame_;
  GeneralSettings general_;
  ImageFormatSettings format_;
  bool largeFrame_;
  ImageSaveMemory& memory_;
  DECLARE_MESSAGE_MAP()
};

class COpenRawImageDlg : public CBaseDialogEx {
 public:
  explicit COpenRawImageDlg(mfc::CWnd* parent = nullptr);
  mfc::BOOL OnInitDialog() override;
  // The application's dialog font for every child control; none keeps the template's.
  mfc::CFont* dialogFont = nullptr;
  // Channels other than 1, 3, 4 and bits other than 8, 16 keep the radio choice.
  void SetInitialValues(int width, int height, int channels, int bits, int dataStart,
                        uint64_t fileSize);

  // Results after OK.
  int offset = 0;
  int width = 1;
  int height = 1;
  int channels = 1;
  int bits = 8;

  void DoDataExchange(mfc::CDataExchange* dx) override;
  void OnOK() override;

 private:
  int channelChoice_ = 0;  // radio index: 1, 3, 4 channels
  int depthChoice_ = 0;    // radio index: 8, 16 bits
  uint64_t fileSize_ = 0;
};

// The document's "Open Raw Image" question answered through `dialog` (shown
// modally); false when cancelled.
bool AskRawImageGeometryWithDialog(RawImageRequest& request, COpenRawImageDlg& dialog);

}  // namespace grabstudio
