/*
 * Builds two group boxes, one to choose the channel, line and column and one with a grid of value
 * labels, and writes results into them. The constructor leaves the captions and titles empty and
 * the heads at "0", so retranslate() has to run before the form reads properly; it also resets the
 * values. values_ is indexed by result column first and by row second, and both show methods write
 * by that scheme. showCounts() does not use the form: it passes histogram tables on to the plot.
 */
#include "StatisticsForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <vector>

#include "ZunHistogramCurve.h"

extern int LanguageType;

// The order is the channel index: entry 0 is blue, entry 2 red. A count other than 1, 3 or 4 gives
// an empty list, which leaves the channel box without entries.
QStringList channelNames(int channelCount) {
  const bool zh = LanguageType == 0;
  if (channelCount == 1) return {zh ? QString::fromUtf8("灰度") : "Gray"};
  if (channelCount != 3 && channelCount != 4) return {};
  QStringList names = zh ? QStringList{QString::fromUtf8("蓝"), QString::fromUtf8("绿"), QString::fromUtf8("红")}
                         : QStringList{"Blue", "Green", "Red"};
  if (channelCount == 4) names << (zh ? QString::fromUtf8("亮度") : "Clear");
  return names;
}

namespace {

QLabel* valueLabel(QWidget* parent, const QString& name) {
  auto* l = new QLabel("0", parent);
  l->setObjectName(name);
  l->setFixedSize(60, 20);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

// A row caption: 115 pixels, or as wide as its text in the language shown.
QLabel* captionLabel(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setMinimumWidth(115);
  l->setFixedHeight(20);
  l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return l;
}

// These are the source texts that retranslate() looks up in the context it is given. A changed
// text no longer matches its translation and is then shown as written here.
const char* const kHeads[] = {"Line", "Column", "Frame", "Column Mean", "Column RMS"};
const char* const kRows[] = {"Minimum Value:", "Maximum Value:", "Max-Min:", "Average Value:", "Standard Deviation:"};
const char* const kCaptions[] = {"Color:", "Line:", "Column:"};
// The form's object names of the captions, heads and row captions.
const char* const kCaptionNames[] = {"label", "label_2", "label_3"};
// Entry c names the head of result column c in the order of kHeads, so the two arrays have to
// change together.
const char* const kHeadNames[] = {"label_45", "label_46", "label_44", "label_53", "label_58"};
const char* const kRowNames[] = {"label_7", "label_8", "label_9", "label_10", "label_11"};

}  // namespace

StatisticsForm::StatisticsForm(QWidget* parent, bool ratioRow, bool profileColumns) {
  // With three runs the labels of result columns 3 and 4 stay null, which is why the loops over
  // columns stop at runs_.
  runs_ = profileColumns ? 5 : 3;
  coordinates = new QGroupBox(parent);
  auto* h = new QHBoxLayout(coordinates);
  comboBox_color = new QComboBox(coordinates);
  comboBox_color->setObjectName("comboBox_color");
  comboBox_color->setFixedWidth(70);
  lineEdit_lineNumber = new QLineEdit("0", coordinates);
  lineEdit_lineNumber->setObjectName("lineEdit_lineNumber");
  lineEdit_columnNumber = new QLineEdit("0", coordinates);
  lineEdit_columnNumber->setObjectName("lineEdit_columnNumber");
  QWidget* fields[3] = {comboBox_color, lineEdit_lineNumber, lineEdit_columnNumber};
  for (int i = 0; i < 3; ++i) {
    captions_[i] = new QLabel(coordinates);
    captions_[i]->setObjectName(kCaptionNames[i]);
    captions_[i]->setFixedWidth(i == 0 ? 40 : 50);
    h->addWidget(captions_[i]);
    h->addWidget(fields[i]);
  }

  statistics = new QGroupBox(parent);
  statistics->setFixedHeight(ratioRow ? 232 : 202);
  auto* grid = new QGridLayout(statistics);
  grid->setSpacing(10);
  static const char* const kRunNames[] = {"line", "column", "frame", "column", "column"};
  static const char* const kRunSuffix[] = {"", "", "", "Each", "RMS"};
  static const char* const kNames[] = {"Min", "Max", "MaxMin", "Average", "Standard"};
  // The frame column comes last.
  const int gridColumn[kRuns] = {1, 2, runs_, 3, 4};
  const int widths[kRuns] = {60, 60, 60, 75, 105};
  for (int c = 0; c < runs_; ++c) {
    heads_[c] = valueLabel(statistics, kHeadNames[c]);
    heads_[c]->setFixedWidth(widths[c]);
    // With three runs the frame sits in grid column 3. With five it moves to column 5, and the
    // mean and RMS columns take 3 and 4.
    grid->addWidget(heads_[c], 0, gridColumn[c]);
  }
  for (int r = 0; r < 5; ++r) {
    // The ratio row takes grid row 4, so the average (r = 3) moves from row 4 to 5 and the
    // deviation from 5 to 6.
    const int gridRow = r + 1 + (ratioRow && r >= 3 ? 1 : 0);
    rows_[r] = captionLabel(statistics);
    rows_[r]->setObjectName(kRowNames[r]);
    grid->addWidget(rows_[r], gridRow, 0);
    for (int c = 0; c < runs_; ++c) {
      // The suffix keeps the three "column" runs apart: for the minimum they become
      // label_columnMin, label_columnMinEach and label_columnMinRMS.
      values_[c][r] = valueLabel(statistics, QString("label_%1%2%3").arg(kRunNames[c], kNames[r], kRunSuffix[c]));
      values_[c][r]->setFixedWidth(widths[c]);
      grid->addWidget(values_[c][r], gridRow, gridColumn[c]);
    }
  }
  if (ratioRow) {
    ratioCaption = captionLabel(statistics);
    ratioCaption->setObjectName("labelDivide");
    ratioValue = valueLabel(statistics, "label_frameMaxMinDivide");
    grid->addWidget(ratioCaption, 4, 0);
    // Row 4 is the gap left by the loop above, and grid column 3 holds the frame values of a form
    // with three runs.
    grid->addWidget(ratioValue, 4, 3);
  }
}

void StatisticsForm::retranslate(const char* context) {
  auto t = [context](const char* text) { return QCoreApplication::translate(context, text); };
  coordinates->setTitle(t("Color && Coordinates"));
  statistics->setTitle(t("Statistics"));
  for (int i = 0; i < 3; ++i) captions_[i]->setText(t(kCaptions[i]));
  for (int c = 0; c < runs_; ++c) heads_[c]->setText(t(kHeads[c]));
  for (int r = 0; r < 5; ++r) rows_[r]->setText(t(kRows[r]));
  if (ratioCaption) ratioCaption->setText(t("Max / Min:"));
  // The values start again from the "0" the window first showed; the edits
  // keep showing the line and column that the statistics are of.
  for (int c = 0; c < runs_; ++c)
    for (QLabel* value : values_[c]) value->setText("0");
  if (ratioValue) ratioValue->setText("0");
}

void StatisticsForm::fillChannels(int channelCount, bool keepIndex) {
  // clear() and addItems() change the current index, and the blocker keeps that from reaching
  // anyone connected to the box.
  const QSignalBlocker block(comboBox_color);
  const int index = comboBox_color->currentIndex();
  comboBox_color->clear();
  comboBox_color->addItems(channelNames(channelCount));
  if (keepIndex && index >= 0) comboBox_color->setCurrentIndex(index);
}

void StatisticsForm::showStatistics(const framescope::PixelStatistics& s, int column) {
  // The order has to match the first four entries of kRows. `column` is the index into values_,
  // not the position in the grid.
  const int values[4] = {s.minimum, s.maximum, s.maxMin, s.average};
  for (int r = 0; r < 4; ++r) values_[column][r]->setText(QString::number(values[r]));
  values_[column][4]->setText(QString::asprintf("%.2f", s.standardDeviation));
}

// Needs a form built with profileColumns, since the labels of columns 3 and 4 do not exist
// otherwise.
void StatisticsForm::showProfileStatistics(const analysis::ColumnSummary& s, int which) {
  const double values[5] = {s.min, s.max, s.range, s.mean, s.deviation};
  for (int r = 0; r < 5; ++r)
    values_[3 + which][r]->setText(QString::asprintf(which == 0 && r < 3 ? "%.1f" : "%.2f", values[r]));
}

// Reads the tables in place, so the caller has to hold the worker's histogramMutex when they are
// the worker's counts.
void showCounts(ZunHistogramCurve* plot, const analysis::HistogramSet& even, const analysis::HistogramSet* odd) {
  const int bins = plot->binCount();
  std::vector<uint64_t> sum(bins);
  for (int channel = 0; channel < ZunHistogramCurve::kChannels; ++channel) {
    const uint64_t* a = framescope::channelCounts(even, channel);
    if (!odd) {
      plot->setChannelData(a, analysis::kHistogramBins, channel);
      continue;
    }
    const uint64_t* b = framescope::channelCounts(*odd, channel);
    // Adds the two column halves bin by bin: 3 even and 4 odd hits become 7. Both tables need at
    // least binCount() entries.
    for (int i = 0; i < bins; ++i) sum[i] = a[i] + b[i];
    plot->setChannelData(sum.data(), bins, channel);
  }
  // One redraw after the last channel, so the plot does not show new and old channels side by
  // side.
  plot->refresh();
}
