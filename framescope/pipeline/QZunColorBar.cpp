/*
 * Paints a vertical colour scale with value labels, turns numbers into the same colours, and
 * provides the dialog for editing a range. Painting and colorAt share one table, so a colour
 * looked up for a value is one the bar shows. setRange stores the limits together with the width
 * of one colour step, which colorAt divides by, and then triggers a repaint. The dialog keeps its
 * values apart from its widgets: fill copies them out to the widgets and Ok copies them back. Bar
 * and dialog do not call each other, so their user carries the values across.
 */
#include "QZunColorBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// Built on the first call and kept for the life of the program; the language makes that first
// initialisation thread-safe.
const std::array<QZunColorBar::Colour, 256>& QZunColorBar::jetTable() {
  static const std::array<Colour, 256> table = [] {
    std::array<Colour, 256> t{};
    // Colour is declared blue first, so this lets the ramps below be written in red, green, blue
    // order.
    auto rgb = [](int r, int g, int b) { return Colour{b, g, r}; };
    for (int i = 0; i < 256; ++i) {
      // Each ramp moves in steps of 4, and entries 32, 96 and 159 are the joints between ramps.
      // Blue climbs from 128 to 252 at entry 31, and entry 32 sets it to 255. The last ramp lowers
      // red from 252 at 224 to 128 at 255.
      if (i <= 31)
        t[i] = rgb(0, 0, 128 + 4 * i);
      else if (i == 32)
        t[i] = rgb(0, 0, 255);
      else if (i <= 95)
        t[i] = rgb(0, 4 * (i - 32), 255);
      else if (i == 96)
        t[i] = rgb(2, 255, 254);
      else if (i <= 158)
        t[i] = rgb(6 + 4 * (i - 97), 255, 250 - 4 * (i - 97));
      else if (i == 159)
        t[i] = rgb(254, 255, 1);
      else if (i <= 223)
        t[i] = rgb(255, 252 - 4 * (i - 160), 0);
      else
        t[i] = rgb(252 - 4 * (i - 224), 0, 0);
    }
    return t;
  }();
  return table;
}

QZunColorBar::QZunColorBar(QWidget* parent) : QWidget(parent) {
  // update() only schedules a repaint, so several range changes in a row can be merged into one.
  // The empty overload list picks the version without arguments.
  connect(this, &QZunColorBar::SignalUpdate, this, qOverload<>(&QWidget::update));
}

void QZunColorBar::setRange(double minimum, double maximum) {
  // Written as a negation so that NaN limits are refused too. Equal limits would make step_ zero,
  // and colorAt divides by it.
  if (!(minimum < maximum)) return;
  minimum_ = minimum;
  maximum_ = maximum;
  step_ = (maximum - minimum) / 256;
  emit SignalUpdate();
}

void QZunColorBar::range(double* minimum, double* maximum) const {
  *minimum = minimum_;
  *maximum = maximum_;
}

QZunColorBar::Colour QZunColorBar::colorAt(double value) const {
  // Clamped before the conversion: a value far out of range (or not a
  // number, taken as the lowest) has no int.
  const double position = (value - minimum_) / step_;
  // With the range 0 to 100, step_ is 0.390625, so 50 gives entry 128. The maximum itself gives
  // 256 and is clamped to 255.
  const int index = std::isnan(position) ? 0 : static_cast<int>(std::clamp(position, 0.0, 255.0));
  return jetTable()[index];
}

// Chooses 4, 2 or 1 intervals by the height left after one text line. With a line height of 16 the
// limits are 144 and 72, so a 200-pixel widget (184 left) gets 4 and a 100-pixel one (84 left)
// gets 2. The result is never 0, as labels and paintEvent divide by it.
int QZunColorBar::labelIntervals() const {
  const int fh = fontMetrics().height(), hb = height() - fh;
  return hb > 4 * fh + 80 ? 4 : hb > 2 * fh + 40 ? 2 : 1;
}

QStringList QZunColorBar::labels() const {
  QStringList out;
  const int n = labelIntervals();
  // Both ends are included, so n intervals give n + 1 labels: 0.00, 25.00, 50.00, 75.00 and 100.00
  // for four.
  for (int k = 0; k <= n; ++k)
    out << QString::asprintf("%.2f", minimum_ + (maximum_ - minimum_) * k / n);
  return out;
}

void QZunColorBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int fh = fontMetrics().height();
  const double hb = height() - fh;
  // Rounded up so that neighbouring stripes leave no gaps: at 400 pixels each step is 1.5625 high
  // and is painted 2 high, with the next stripe covering the overlap.
  const int stripe = static_cast<int>(std::ceil(hb / 256));
  const auto& table = jetTable();
  for (int i = 0; i < 256; ++i) {
    // Entry 0 lies at the bottom. The shift by half a text line puts each label's middle level
    // with the colour of its value.
    const int y = static_cast<int>(hb - i * hb / 256 + fh / 2);
    painter.fillRect(0, y, barWidth_, stripe, QColor(table[i].red, table[i].green, table[i].blue));
  }
  const QStringList texts = labels();
  const int n = static_cast<int>(texts.size()) - 1;
  for (int k = 0; k <= n; ++k)
    painter.drawText(QRect(barWidth_ + 10, static_cast<int>(hb - k * hb / n),
                           fontMetrics().horizontalAdvance(texts[k]), fh),
                     Qt::AlignLeft, texts[k]);
}

QZunColorBarConfigDlg::QZunColorBarConfigDlg(QWidget* parent) : QBaseDialog(parent) {
  QDialog* form = contentWidget();
  auto* rows = new QVBoxLayout(form);
  // Takes the label pointer by reference, so each call also fills its slot in labels_.
  auto row = [&](QLabel*& label, QWidget* control) {
    auto* line = new QHBoxLayout;
    label = new QLabel(form);
    label->setFixedWidth(100);
    line->addWidget(label);
    if (control) line->addWidget(control);
    line->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    rows->addLayout(line);
  };
  typeBox_ = new QComboBox(form);
  // An empty placeholder; retranslate sets the text of item 0, which must already exist.
  typeBox_->addItem(QString());
  minimumEdit_ = new QLineEdit(form);
  maximumEdit_ = new QLineEdit(form);
  for (QWidget* w : {static_cast<QWidget*>(typeBox_), static_cast<QWidget*>(minimumEdit_),
                     static_cast<QWidget*>(maximumEdit_)})
    w->setFixedWidth(120);
  adaptiveBox_ = new QCheckBox(form);
  row(labels_[0], typeBox_);
  row(labels_[1], minimumEdit_);
  row(labels_[2], maximumEdit_);
  row(labels_[3], adaptiveBox_);
  rows->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
  auto* buttons = new QHBoxLayout;
  buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  ok_ = new QPushButton(form);
  cancel_ = new QPushButton(form);
  for (QPushButton* b : {ok_, cancel_}) {
    b->setFixedWidth(75);
    buttons->addWidget(b);
  }
  rows->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, &QZunColorBarConfigDlg::SlotBtnClickedOk);
  connect(cancel_, &QPushButton::clicked, this, &QZunColorBarConfigDlg::SlotBtnClickedCancel);
  // Texts and values go in before the size hint is taken, so that it measures the translated
  // labels.
  retranslate();
  fill();
  // Fixed at 300 x 240, or larger where this platform's fonts need more room.
  form->setFixedSize(form->sizeHint().expandedTo(QSize(300, 240)));
  adjustToContent();
}

void QZunColorBarConfigDlg::retranslate() {
  contentWidget()->setWindowTitle(tr("Configure Color"));
  labels_[0]->setText(tr("Type:"));
  labels_[1]->setText(tr("Min Value:"));
  labels_[2]->setText(tr("Max Value:"));
  labels_[3]->setText(QString());
  typeBox_->setItemText(0, tr("Jet"));
  adaptiveBox_->setText(tr("Adaptive"));
  ok_->setText(tr("Ok"));
  cancel_->setText(tr("Cancel"));
  // Must follow the window title set above, since it copies that title to the dialog's own frame.
  setTitle(contentWidget()->windowTitle());
}

void QZunColorBarConfigDlg::fill() {
  typeBox_->setCurrentIndex(type_);
  minimumEdit_->setText(QString::number(minimum_, 'g', 6));
  maximumEdit_->setText(QString::number(maximum_, 'g', 6));
  adaptiveBox_->setChecked(adaptive_);
}

// Overwrites whatever is typed in the widgets; the colour type is left as it was.
void QZunColorBarConfigDlg::setValues(double minimum, double maximum, bool adaptive) {
  minimum_ = minimum;
  maximum_ = maximum;
  adaptive_ = adaptive;
  fill();
}

void QZunColorBarConfigDlg::values(double* minimum, double* maximum, bool* adaptive) const {
  *minimum = minimum_;
  *maximum = maximum_;
  *adaptive = adaptive_;
}

// The members are stored before accept() so that code reacting to the closing dialog already gets
// the new values. Text that does not parse as a number is stored as 0.
void QZunColorBarConfigDlg::SlotBtnClickedOk() {
  type_ = typeBox_->currentIndex();
  minimum_ = minimumEdit_->text().toDouble();
  maximum_ = maximumEdit_->text().toDouble();
  adaptive_ = adaptiveBox_->isChecked();
  accept();
}

// The stored members stay untouched, so values() still returns the last set or accepted ones.
void QZunColorBarConfigDlg::SlotBtnClickedCancel() { reject(); }
