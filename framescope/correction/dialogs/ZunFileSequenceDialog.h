// The "Save Image Sequence" dialog: folder, name prefix, first number, count
// and file type of the numbered files, with the depth choices of the image
// save dialog. It reads and stores the viewer's settings it is given.
#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

#include "QBaseDialog.h"
#include "SaveChoices.h"
#include "ZunImageSaverThread.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class ZunFileSelectLine;
struct SaveDepthBoxes;

struct SequenceSettings {
  QString folder;
  QString prefix = "Image";
  int beginNumber = 0;
  int count = 20;
};

class ZunFileSequenceDialog : public QBaseDialog {
  Q_OBJECT
 public:
  // `frameBytes` reads the size of the viewer's current frame under its lock.
  ZunFileSequenceDialog(SaveSettings& settings, SequenceSettings& sequence, bool debugMode,
                        std::function<qint64()> frameBytes, QWidget* parent = nullptr);
  ~ZunFileSequenceDialog() override;

  void setImageFormat(int depth, int pixelType);
  // Sequence mode with the dialog's results; the caller adds the geometry.
  const SaveOptions& options() const { return options_; }
  const SaveDepthBoxes& depth() const { return *depth_; }

  // Adapts, runs and reads the dialog: the entry of "Save Image Sequence".
  static std::optional<SaveOptions> run(QWidget* parent, SaveSettings& settings, SequenceSettings& sequence,
                                        bool debugMode, std::function<qint64()> frameBytes, int depth,
                                        int pixelType);

 public slots:
  void slot_button_select_folder();
  void slot_currentIndexChanged(int nIndex);
  void slot_ok_clicked();
  void slot_cancel_clicked();

 private:
  void warn(const char* text);

  SaveSettings& settings_;
  SequenceSettings& sequence_;
  bool debugMode_;
  std::function<qint64()> frameBytes_;
  std::unique_ptr<SaveDepthBoxes> depth_;
  ZunFileSelectLine* folder_;
  QLineEdit* prefix_;
  QSpinBox* begin_;
  QSpinBox* count_;
  QComboBox* fileType_;
  QPushButton* ok_;
  QPushButton* cancel_;
  SaveOptions options_;
};
