// Asks the user for the layout of a headerless raw file: where the pixels
// begin, width and height, channel order, sample depth and packing.
#pragma once

#include <cstdint>

#include "QBaseDialog.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

class MolbRawFileWidget : public QBaseDialog {
  Q_OBJECT
 public:
  explicit MolbRawFileWidget(QWidget* parent = nullptr);

  void setFileInfo(const QString& fileName, uint64_t fileSize, int width, int height, int bitDepth,
                   int channels, uint64_t dataStart, int packedMode);

  // Read after the dialog was accepted.
  int width = 1024;
  int height = 1024;
  int channels = 1;
  int bitDepth = 8;
  int colorOrder = 0;  // 0 Monochrome, 1 BGR, 2 BGRC, 3 RGB, 4 RGBC
  int packedMode = 0;
  uint64_t fileSize = 0;
  uint64_t dataStart = 0;

 public slots:
  void slotOkClicked();
  void slotCancelClicked();
  void slotEstimateClicked();

 private:
  void readControls();
  void inform(const char* text);

  QLabel* fileName_;
  QLabel* fileSizeLabel_;
  QSpinBox* start_;
  QSpinBox* width_;
  QSpinBox* height_;
  QButtonGroup* types_;
  QButtonGroup* depths_;
  QComboBox* packing_;
};
