// The "Bad Pixel Statistics" window: a rectangle of the live image, the
// threshold range per channel and how it applies, the shortest clusters and
// a number of frames; "Calc" runs the detection and fills three tables.
#pragma once

#include <functional>

#include "BadPixelDetection.h"
#include "QBaseWidget.h"
#include "ZunBadPixelModel.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class ZunBadPixelThread;
class ZunImageSaverThread;
class ZunRangeSlider;

// What the window needs of the acquisition and the main view.
struct BadPixelSource {
  ZunImageSaverThread* saver = nullptr;
  std::function<bool()> acquiring;
  // The acquisition's output image: width, height, bits per sample, channels.
  std::function<void(int* width, int* height, int* depth, int* channels)> outputImage;
  // The view's ROI; false when refused. A new ROI comes back by setDetectionRect.
  std::function<bool(int x, int y, int width, int height, bool wholeImage)> setRoi;
  std::function<void(int x, int y)> gotoPixel;
};

class ZunBadPixelDlg : public QBaseWidget {
  Q_OBJECT
 public:
  explicit ZunBadPixelDlg(BadPixelSource source, QWidget* parent = nullptr);
  ~ZunBadPixelDlg() override;

  void setDetectionRect(const BadPixelRect& rect);
  // The acquisition side's saver, once it has one; not during a run.
  void setImageSaver(ZunImageSaverThread* saver);
  void retranslate();
  // The file halves of the two exports, by the current tab; false after a message.
  bool exportPositions(QString fileName);
  bool exportValues(QString fileName);

  const BadPixelBounds& bounds() const { return bounds_; }
  const BadPixelRect& detectionRect() const { return detectionRect_; }
  ZunBadPixelModel& model(int tab) { return *models_[tab]; }
  ZunBadPixelThread* worker() const { return worker_; }

 signals:
  void signal_close_widget();

 public slots:
  void slot_button_clicked_allWhole();
  void slot_button_clicked_set();
  void slot_calc_clicked();
  void slot_export_clicked();
  void slot_export_pixel_clicked();
  void slot_thread_exit();
  void slot_remaining_frame(int nRemaining, bool bOutMax);
  void slot_signal_clicked(const QModelIndex& index);
  void slot_hor_clicked(const QModelIndex& index);
  void slot_ver_clicked(const QModelIndex& index);
  void slot_single_sortByColumn(int column);
  void slot_hor_sortByColumn(int column);
  void slot_ver_sortByColumn(int column);
  void slot_r_value_change();
  void slot_g_value_change();
  void slot_b_value_change();
  void slot_c_value_change();
  void slot_spinbox_R_valueChanged(int);
  void slot_spinbox_G_valueChanged(int);
  void slot_spinbox_B_valueChanged(int);
  void slot_spinbox_C_valueChanged(int);
  void slot_set_dataformat_imagechannel(int nDataFormat, int nChannel);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct ChannelRow {
    QCheckBox* use;
    ZunRangeSlider* slider;
    QSpinBox* minimum;
    QSpinBox* maximum;
    int* lower;
    int* upper;
  };
  void sliderMoved(int row);
  void spinBoxChanged(int row);
  // Where row 0 stores: the gray bounds in gray mode, else the red ones.
  std::pair<int*, int*> boundsOf(int row);
  void entryClicked(int tab, const QModelIndex& index);
  void sortByColumn(int tab, int column);
  // The current tab's model, or null after "No Bad Pixel Data!".
  ZunBadPixelModel* exportModel();
  QString askCsvName();

  bool closing_ = false;
  BadPixelSource source_;
  ZunBadPixelThread* worker_;
  BadPixelBounds bounds_;
  int maxValue_ = 255;
  bool grayMode_ = false;
  BadPixelRect detectionRect_;
  ZunBadPixelModel* models_[3];

  QSpinBox* startX_;
  QSpinBox* startY_;
  QSpinBox* stopX_;
  QSpinBox* stopY_;
  QPushButton* whole_;
  QPushButton* set_;
  QSpinBox* horizontal_;
  QSpinBox* vertical_;
  QRadioButton* ranges_[4];
  QLabel* gray_;
  ChannelRow rows_[4];
  QTabWidget* tabs_;
  QTableView* views_[3];
  QSpinBox* frames_;
  QLabel* remaining_;
  QPushButton* calc_;
  QPushButton* export_;
  QPushButton* exportPixel_;
  std::vector<std::pair<QWidget*, const char*>> texts_;
};
