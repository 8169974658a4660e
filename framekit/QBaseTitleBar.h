// The kit's title bar: logo, title text and the minimise, restore, maximise
// and close buttons, painted in one colour that the window frame shares.
#pragma once

#include <QColor>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

class QBaseTitleBar : public QWidget {
  Q_OBJECT
 public:
  explicit QBaseTitleBar(QWidget* parent = nullptr);
  ~QBaseTitleBar() override;

  void setBackgroundColor(int r, int g, int b);
  QColor backgroundColor() const { return QColor(r_, g_, b_); }
  // Stored only: the owning window shows or hides the buttons at its next paint.
  void setMinMaxButtonsVisible(bool visible) { minMaxVisible_ = visible; }
  bool minMaxButtonsVisible() const { return minMaxVisible_; }
  void setTitle(const QString& title);
  void setIcon(const QPixmap& picture);

  QLabel* iconLabel() const { return icon_; }
  QLabel* titleLabel() const { return title_; }
  QPushButton* minButton() const { return min_; }
  QPushButton* normalButton() const { return normal_; }
  QPushButton* maxButton() const { return max_; }
  QPushButton* closeButton() const { return close_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void initControls();

  QHBoxLayout* row_ = nullptr;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QPushButton* min_ = nullptr;
  QPushButton* normal_ = nullptr;
  QPushButton* max_ = nullptr;
  QPushButton* close_ = nullptr;
  int r_ = 229, g_ = 229, b_ = 229;
  bool minMaxVisible_ = false;
};

// The program's logo resource; each program links the one of its own.
const char* titleBarLogoResource();
