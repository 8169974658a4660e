// The "Pixel Depth" and "Bit Range" group boxes that the image save and the
// image sequence dialogs share: they show a DepthChoice and give its result.
#pragma once

#include "SaveChoices.h"

class MolbScrollRangeWidget;
class QComboBox;
class QGroupBox;
class QLabel;
class QWidget;

struct SaveDepthBoxes {
  // Builds both boxes as children of `parent`; the caller lays them out.
  explicit SaveDepthBoxes(QWidget* parent, const char* context);

  void apply(const DepthChoice& choice);
  // The selector after the Data Format combo moved to `index`.
  void formatChanged(int index);
  DepthResult result() const;
  int imageTypeIndex() const;
  void retranslate();

  const char* context;
  int highestBit = 7;
  QGroupBox* depthBox;
  QGroupBox* rangeBox;
  QLabel* formatLabel;
  QComboBox* format;
  QLabel* typeLabel;
  QComboBox* type;
  QLabel* depthHint;
  MolbScrollRangeWidget* selector;
  QLabel* rangeHint;
};
