// What the three frameless window bases share: the title bar above a content
// widget, the painted rounded frame, and the frame duties the window system
// would otherwise do (moving by the title, resizing from the border, the
// maximise toggle on a double click).
#pragma once

#include "QBaseTitleBar.h"

#include <QAbstractButton>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QVBoxLayout;
class QWindow;

// Hit codes of a window point, numbered as the window system's non-client
// codes; 0 is an ordinary (client) point.
enum KitHitCode {
  kHitNone = 0,
  kHitCaption = 2,
  kHitLeft = 10,
  kHitRight = 11,
  kHitTop = 12,
  kHitTopLeft = 13,
  kHitTopRight = 14,
  kHitBottom = 15,
  kHitBottomLeft = 16,
  kHitBottomRight = 17,
};

// The hit code of a local point of a window of the given size: the border
// bands (they start one pixel in) only when the window is active (resizable
// and not maximised), then the caption rectangle, edges included.
int kitHitTest(QPoint local, QSize size, int border, bool active, const QRect& caption);

// Where a window of `size` opens beside its owner's rectangle within the
// screen's work area: to its right, else to its left, else centred on it
// and, where the screen has room, below the owner's bars (which end at
// `ownerBarsBottom`).
QRect placedBeside(const QRect& owner, int ownerBarsBottom, QSize size, const QRect& area);
// On its first show, a top-level window with an owner that nobody moved goes
// there.
void placeBesideOwner(QWidget* window);

// The frame of one window. It lives as a child of the window and watches the
// window's native surface for the mouse before any child widget sees it.
class FrameChrome : public QObject {
 public:
  FrameChrome(QWidget* window, QWidget* content, bool resizable);

  QBaseTitleBar* titleBar() const { return titleBar_; }
  bool resizable() const { return resizable_; }
  void setResizable(bool on) { resizable_ = on; }
  int maximumWidth() const { return maxWidth_; }
  int maximumHeight() const { return maxHeight_; }

  void adjustToContent();
  void updateTitleButtons();
  void paint();
  void restoreNormal();
  int hitTest(QPoint local) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool mouseEvent(QEvent* event);
  void toggleMaximized();
  void drag(QPoint globalPos);

  QWidget* window_;
  QWidget* content_;
  QBaseTitleBar* titleBar_;
  bool resizable_;
  int maxWidth_ = 0, maxHeight_ = 0;
  QWindow* surface_ = nullptr;
  int cursorCode_ = kHitNone;
  // A press on the caption or border; the move or resize starts with the
  // first motion, so a double click still reaches the window.
  struct Press {
    int code;
    QPoint globalPos;
    QRect geometry;
    bool manual = false;  // the window system took no part: we move the window
  };
  std::optional<Press> press_;
};

// The operations common to the three bases, over a Qt window class and the
// class of its content widget.
template <class QtBase, class Content>
class QBaseFrame : public QtBase {
 public:
  Content* contentWidget() const { return content_; }
  QBaseTitleBar* titleBar() const { return chrome_->titleBar(); }

  void adjustToContent() { chrome_->adjustToContent(); }
  void setTitle(const QString& title) { titleBar()->setTitle(title); }
  void setIcon(const QPixmap& picture) { titleBar()->setIcon(picture); }
  void setTitleBarColor(int r, int g, int b) { titleBar()->setBackgroundColor(r, g, b); }
  void setMinMaxButtonsVisible(bool visible) {
    titleBar()->setMinMaxButtonsVisible(visible);
    chrome_->updateTitleButtons();
  }
  void updateTitleButtons() { chrome_->updateTitleButtons(); }
  // The hit code at a window point (the window system's hit-test decision).
  int hitTest(QPoint local) const { return chrome_->hitTest(local); }

 protected:
  QBaseFrame(QWidget* parent, Qt::WindowFlags flags, bool resizable)
      : QtBase(parent), content_(new Content) {
    this->setWindowFlags(flags);
    this->setAttribute(Qt::WA_TranslucentBackground);
    chrome_ = new FrameChrome(this, content_, resizable);
  }

  template <class Self>
  void connectTitleButtons(Self* self) {
    QBaseTitleBar* bar = titleBar();
    QObject::connect(bar->minButton(), &QAbstractButton::clicked, self, &Self::slotBtnMin);
    QObject::connect(bar->normalButton(), &QAbstractButton::clicked, self, &Self::slotBtnNormal);
    QObject::connect(bar->maxButton(), &QAbstractButton::clicked, self, &Self::slotBtnMax);
    QObject::connect(bar->closeButton(), &QAbstractButton::clicked, self, &Self::slotBtnClose);
  }

  void paintEvent(QPaintEvent* event) override {
    chrome_->paint();
    QtBase::paintEvent(event);
  }

  FrameChrome* chrome_ = nullptr;

 private:
  Content* content_;
};
