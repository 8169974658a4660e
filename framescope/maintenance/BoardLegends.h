// The picture windows of the board property panel: the timing legend of the
// trigger settings (ZunIntergrationStobeDlg) and the tap arrangement chosen
// from strip pictures (ZunTapArrangementDlg).
#pragma once

#include <QBaseWidget.h>

#include <functional>
#include <optional>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

// The legend picture of a kind, method and the two polarity arguments; none
// where the window keeps the picture it showed before.
std::optional<QString> legendPicture(int kind, int method, bool polarity1, bool polarity2);
// The tap pictures offered for an image type and tap number (item indexes);
// none where the window keeps the family of the previous call.
std::optional<QStringList> tapFamily(int imageType, int tapNumber, bool coaxPress);

// What the picture button of a board property asks for: the legend with its
// arguments, or the tap window with the board's current geometry.
struct BoardPictureRequest {
  enum Window { kNone, kLegend, kTap } window = kNone;
  int kind = 0, method = 0;  // legend
  bool polarity1 = false, polarity2 = false;
  int imageType = 0, tapNumber = 0, arrangement = 0;  // tap window
};
// The request for a click on the board parameter `clickedId` of a board of
// `boardKind` (2 CoaXPress); `value` gives a parameter's current value (item
// index) by id, none when the board lacks it. kNone when a parameter the
// window needs is missing or the parameter has no picture.
BoardPictureRequest boardPictureRequest(int boardKind, uint32_t clickedId,
                                        const std::function<std::optional<int>(uint32_t id)>& value);

class ZunIntergrationStobeDlg : public QBaseWidget {
  Q_OBJECT
 public:
  explicit ZunIntergrationStobeDlg(QWidget* parent = nullptr);
  void showLegend(int kind, int method, bool polarity1, bool polarity2);
  void retranslate();
  QLabel* pictureLabel() const { return label_Image_; }

 private:
  void showIntegrationLegend();
  void showStrobeLegend();
  void showSoftwareTriggerLegend();
  void showPicture(const char* title);
  void setLegendPicture(const QPixmap& picture, int w, int h);

  QLabel* label_Image_;
  int kind_ = 0, method_ = 0;
  bool activeHigh1_ = false, activeHigh2_ = false;
};

class ZunTapArrangementDlg : public QBaseWidget {
  Q_OBJECT
 public:
  explicit ZunTapArrangementDlg(QWidget* parent = nullptr);
  void setTapGeometry(int imageType, int tapNumber, int arrangement);
  int arrangement() const { return arrangement_; }
  void retranslate();

 signals:
  void signal_update_tap_geometry();

 public slots:
  void slot_ok_button();
  void slot_cancel_button();

 private:
  QButtonGroup* group_;
  QRadioButton* options_[8];
  QPushButton* ok_;
  QPushButton* cancel_;
  int imageType_ = 0, tapNumber_ = 0, arrangement_ = 0;
};
