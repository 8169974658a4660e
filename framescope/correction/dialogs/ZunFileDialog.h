// The "Save Image" dialog: a file chooser with the choices of how a frame of
// more than 8 bits is reduced or widened and which image of it is written.
// It reads and stores the viewer's save settings it is given.
#pragma once

#include <memory>
#include <optional>

#include "QBaseDialog.h"
#include "SaveChoices.h"

class QFileDialog;
struct SaveDepthBoxes;

// What the single save of the acquisition thread is called with.
struct SaveImageRequest {
  QString fileName;
  bool stretch = false;
  int bitShift = -1;
  int imageTypeIndex = 0;
};

class ZunFileDialog : public QBaseDialog {
  Q_OBJECT
 public:
  ZunFileDialog(SaveSettings& settings, bool debugMode, QWidget* parent = nullptr);
  ~ZunFileDialog() override;

  void setImageFormat(int depth, int pixelType);
  QString fileName() const { return fileName_; }
  bool isStretch() const { return stretch_; }
  int bitShift() const { return bitShift_; }
  int imageTypeIndex() const { return imageTypeIndex_; }
  QFileDialog* chooser() const { return chooser_; }
  const SaveDepthBoxes& depth() const { return *depth_; }

  // Adapts, runs and reads the dialog: the entry of the "Save Image" command.
  static std::optional<SaveImageRequest> run(QWidget* parent, SaveSettings& settings, bool debugMode,
                                             int depth, int pixelType);

 public slots:
  void slot_currentIndexChanged(int index);
  void slot_ok_clicked();
  void slot_cancel_clicked();
  void slot_filterSelected(const QString filter);

 private:
  SaveSettings& settings_;
  bool debugMode_;
  QFileDialog* chooser_;
  std::unique_ptr<SaveDepthBoxes> depth_;
  bool stretch_ = false;
  int bitShift_ = -1;
  int imageTypeIndex_ = 0;
  QString fileName_;
};
