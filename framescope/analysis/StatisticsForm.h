// The parts the histogram windows share: the "Color && Coordinates" group
// (channel, line and column), the "Statistics" table (line, column, frame),
// the channel names by language and the hand-over of the worker's counts to
// the plot.
#pragma once

#include <QCoreApplication>
#include <QStringList>

#include "PixelStatistics.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;
class ZunHistogramCurve;

QStringList channelNames(int channelCount);

class StatisticsForm {
  Q_DECLARE_TR_FUNCTIONS(StatisticsForm)
 public:
  // `ratioRow` adds the "Max / Min:" row of the region window, `profileColumns`
  // the "Column Mean" and "Column RMS" columns of the advanced window.
  StatisticsForm(QWidget* parent, bool ratioRow, bool profileColumns = false);
  QGroupBox* coordinates = nullptr;
  QGroupBox* statistics = nullptr;
  QComboBox* comboBox_color = nullptr;
  QLineEdit* lineEdit_lineNumber = nullptr;
  QLineEdit* lineEdit_columnNumber = nullptr;
  QLabel* ratioCaption = nullptr;
  QLabel* ratioValue = nullptr;

  // Texts in the window's translation context; the values back to "0".
  void retranslate(const char* context);
  // Refills the channel box for a channel count, keeping its signals quiet.
  void fillChannels(int channelCount, bool keepIndex);
  // Column 0 line, 1 column, 2 frame.
  void showStatistics(const framescope::PixelStatistics& s, int column);
  // The per-column values: 0 means (extremes with 1 decimal), 1 deviations.
  void showProfileStatistics(const analysis::ColumnSummary& s, int which);

 private:
  enum { kRuns = 5 };  // line, column, frame, column mean, column RMS
  QLabel* values_[kRuns][5] = {};
  QLabel* heads_[kRuns] = {};
  int runs_ = 3;
  QLabel* rows_[5] = {};
  QLabel* captions_[3] = {};
};

// Five count tables to the plot (0 red ... 4 gray), `odd` added when given.
void showCounts(ZunHistogramCurve* plot, const analysis::HistogramSet& even, const analysis::HistogramSet* odd);
