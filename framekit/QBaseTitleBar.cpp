/*
 * Lays out the logo, title and window buttons in one row and paints a rounded bar behind them. It
 * only offers the buttons: the owning window connects them and decides which are visible. The
 * colour kept here is also read by the window frame when it paints itself, so the two match.
 */
#include "QBaseTitleBar.h"

#include "KitScale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>

namespace {
const char* const kButtonStyle =
    ".QPushButton{border-style:none;background:qlineargradient(spread:pad,x1:0,y1:0,x2:0,y2:1,"
    "stop:0 #E5E5E5,stop:1 #E5E5E5); }.QPushButton:hover{ background-color:rgba(99,174,236,255);}"
    ".QPushButton:pressed{border:1px solid rgba(99,174,236,255);background-color:rgba(99,174,236,255);"
    "color:#FFFFFF;}";

// Scaling ignores the aspect ratio, so a picture that is not square is stretched to fit. A null
// picture is returned unchanged.
QPixmap iconPicture(const QPixmap& picture) {
  const int side = kitMetrics().titleIconSize;
  return picture.isNull() ? picture : picture.scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}
}  // namespace

QBaseTitleBar::QBaseTitleBar(QWidget* parent) : QWidget(parent) {
  setFixedHeight(kitMetrics().titleBarHeight);
  initControls();
}

QBaseTitleBar::~QBaseTitleBar() = default;

void QBaseTitleBar::initControls() {
  row_ = new QHBoxLayout(this);
  icon_ = new QLabel(this);
  title_ = new QLabel(this);
  min_ = new QPushButton(this);
  normal_ = new QPushButton(this);
  max_ = new QPushButton(this);
  close_ = new QPushButton(this);

  const int side = kitMetrics().titleButtonSize;
  struct Control {
    QWidget* widget;
    const char* name;
  };
  // The array order is the order on screen, from left to right.
  const Control controls[] = {{icon_, "ZunLabelIcon"}, {title_, "ZunLabelTitle"}, {min_, "ZunButtonMin"},
                              {normal_, "ZunButtonNormal"}, {max_, "ZunButtonMax"}, {close_, "ZunButtonClose"}};
  for (const Control& c : controls) {
    // The title alone has no fixed size; it takes the remaining width and so keeps the buttons at
    // the right end.
    if (c.widget != title_) c.widget->setFixedSize(side, side);
    c.widget->setObjectName(c.name);
    row_->addWidget(c.widget);
  }
  min_->setIcon(style()->standardIcon(QStyle::SP_TitleBarMinButton));
  normal_->setIcon(style()->standardIcon(QStyle::SP_TitleBarNormalButton));
  max_->setIcon(style()->standardIcon(QStyle::SP_TitleBarMaxButton));
  close_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  const int radius = kitMetrics().frameRadius;
  // The side margins equal the corner radius, which keeps the logo and close button clear of the
  // rounded corners.
  row_->setContentsMargins(radius, 0, radius, 0);
  row_->setSpacing(0);
  icon_->setPixmap(iconPicture(QPixmap(titleBarLogoResource())));
  for (QPushButton* b : {min_, normal_, max_, close_}) b->setStyleSheet(kButtonStyle);
}

// The three parts are stored without a range check; QColor expects each in 0 to 255. The new
// colour appears with the repaint that update() schedules.
void QBaseTitleBar::setBackgroundColor(int r, int g, int b) {
  r_ = r;
  g_ = g;
  b_ = b;
  update();
}

void QBaseTitleBar::setTitle(const QString& title) { title_->setText(title); }

void QBaseTitleBar::setIcon(const QPixmap& picture) { icon_->setPixmap(iconPicture(picture)); }

void QBaseTitleBar::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  const int radius = kitMetrics().frameRadius;
  path.addRoundedRect(rect(), radius, radius);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  QLinearGradient gradient(0, 0, 0, height());
  // Both stops carry the same colour, so the bar comes out flat.
  gradient.setColorAt(0, backgroundColor());
  gradient.setColorAt(1, backgroundColor());
  painter.fillPath(path, gradient);
  QWidget::paintEvent(event);
}
