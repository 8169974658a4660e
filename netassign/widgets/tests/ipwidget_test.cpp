// The IP address widget offscreen: typing as the user types (each key to the
// field that holds the focus), text parsing, octet access, placement and the
// end-of-editing signals.
#include "MolbIpAdder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <ostream>

static void PrintTo(const QString& s, std::ostream* os) { *os << "\"" << s.toStdString() << "\""; }

namespace {

class IpWidget : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
  }
  void SetUp() override {
    ip = std::make_unique<MolbIpAdder>();
    ip->resize(160, 24);
    ip->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(ip.get()));
    ip->part(0)->setFocus();
    QApplication::processEvents();
  }
  void type(const QString& keys) {
    for (QChar c : keys) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
  }
  int focused() const {
    for (int i = 0; i < 4; ++i)
      if (ip->part(i)->hasFocus()) return i;
    return -1;
  }
  std::unique_ptr<MolbIpAdder> ip;
};

TEST_F(IpWidget, TypingMovesFromOctetToOctet) {
  const struct {
    const char* before;  // text set before typing into octet 0
    const char* keys;
    const char* text;
    int focus;
  } cases[] = {
      {"", "192", "192...", 1},
      {"", "19", "19...", 0},
      {"", "26", "26...", 1},
      {"", "300", "30.0..", 1},
      {"", "256", "256...", 0},  // out of range: no advance; the caller checks values
      {"", "abc", "...", 0},
      {"", "255255255255", "255.255.255.255", 3},
      {"", "1.2.3.4", "1.2.3.4", 3},
      {"", "1.2.3.4.", "1.2.3.4", 3},
      {"", "10..5", "10..5.", 2},
      // A dot right after an automatic advance only confirms it.
      {"", "192.168.1.10", "192.168.1.10", 3},
      {"", "26.30.1.1", "26.30.1.1", 3},
      {"10.0.0.1", "192.168.1.10", "192.168.1.10", 3},
      {"10.20.30.40", "172.", "172.20.30.40", 1},
      {"10.20.30.40", "1.", "1.20.30.40", 1},
  };
  for (const auto& c : cases) {
    ip->setText(c.before);
    ip->part(0)->setFocus();
    ip->part(0)->selectAll();
    type(c.keys);
    EXPECT_EQ(ip->text(), c.text) << c.keys;
    EXPECT_EQ(focused(), c.focus) << c.keys;
  }
}

TEST_F(IpWidget, TheNextOctetTakesTheFocusWithItsTextSelected) {
  ip->setText("10.20.30.40");
  ip->part(0)->selectAll();
  type("192");
  ASSERT_EQ(focused(), 1);
  EXPECT_EQ(ip->part(1)->selectedText(), "20");
  type("1");
  EXPECT_EQ(ip->text(), "192.1.30.40");
  ip->part(2)->setFocus();
  type(".");
  EXPECT_EQ(focused(), 3);
  EXPECT_EQ(ip->part(3)->selectedText(), "40");
}

TEST_F(IpWidget, SetTextTakesOnlyWholeAddresses) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {{"192.168.1.10", "192.168.1.10"}, {"010.001.000.255", "010.001.000.255"},
               {"192.168.1.300", "..."},         {"192.168.1", "..."},
               {"", "..."},                      {" 1.2.3.4", "..."},
               {"1.2.3.4.5", "..."},             {"1.2.3.0004", "..."}};
  for (const auto& c : cases) {
    ip->setText("9.9.9.9");
    ip->setText(c.text);
    EXPECT_EQ(ip->text(), c.shown) << c.text;
  }
  ip->setText("192.168.1.1");
  ip->part(2)->clear();
  EXPECT_EQ(ip->text(), "192.168..1");
}

TEST_F(IpWidget, OctetAccess) {
  ip->setText("192.168.1.10");
  EXPECT_EQ(ip->octet(0), 192);
  EXPECT_EQ(ip->octet(3), 10);
  EXPECT_EQ(ip->octet(4), -1);
  EXPECT_EQ(ip->octet(-1), -1);
  ip->part(1)->clear();
  EXPECT_EQ(ip->octet(1), 0);
  ip->setOctet(3, 2);
  ip->setOctet(2, 256);
  ip->setOctet(1, -1);
  ip->setOctet(4, 7);
  EXPECT_EQ(ip->text(), "192..1.2");
}

TEST_F(IpWidget, PlacementOverTheWidth) {
  ip->resize(101, 20);
  QApplication::processEvents();
  const QRect parts[] = {{0, 0, 25, 20}, {25, 0, 25, 20}, {50, 0, 25, 20}, {75, 0, 26, 20}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ip->part(i)->geometry(), parts[i]) << i;
  const auto dots = ip->findChildren<QLabel*>();
  ASSERT_EQ(dots.size(), 3);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(dots[k - 1]->geometry(), QRect(25 * k - 3, 0, 6, 20)) << k;
  // Narrower than 40 pixels: the children stay where they were.
  ip->resize(39, 20);
  QApplication::processEvents();
  EXPECT_EQ(ip->part(3)->geometry(), parts[3]);
}

TEST_F(IpWidget, OwnSetEnabledLeavesOnlyTheLastOctet) {
  ip->setText("192.168.1.10");
  ip->setEnabled(false);
  EXPECT_TRUE(ip->isEnabled());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(ip->part(i)->isEnabled()) << i;
  EXPECT_TRUE(ip->part(3)->isEnabled());
  QTest::keyClicks(ip->part(0), "1");
  ip->part(3)->setFocus();
  type("7");
  EXPECT_EQ(ip->text(), "192.168.1.7");
  ip->setEnabled(true);
  EXPECT_TRUE(ip->part(0)->isEnabled());
}

TEST_F(IpWidget, EndOfEditingSignals) {
  QSignalSpy octet(ip.get(), qOverload<int>(&MolbIpAdder::signal_editingFinished));
  QSignalSpy whole(ip.get(), qOverload<>(&MolbIpAdder::signal_editingFinished));
  ip->setText("192.168.1.10");
  // Return: the octet's signal and the whole address's, whatever the pointer does.
  ip->part(1)->setFocus();
  ASSERT_EQ(octet.count(), 1);  // octet 0 lost the focus
  EXPECT_EQ(octet.takeFirst().at(0).toInt(), 0);
  QTest::keyClick(ip->part(1), Qt::Key_Return);
  ASSERT_EQ(octet.count(), 1);
  EXPECT_EQ(octet.takeFirst().at(0).toInt(), 1);
  EXPECT_EQ(whole.count(), 1);
  whole.clear();
  // Focus leaving after a change made with the pointer inside: the octet only.
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(ip.get(), &enter);
  ip->part(2)->setFocus();
  type("5");
  ip->part(3)->setFocus();
  EXPECT_EQ(octet.count(), 2);  // octet 1 left, then octet 2
  EXPECT_EQ(whole.count(), 0);
  // The pointer left, then the address changed: the whole address too.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(ip.get(), &leave);
  type("9");
  ip->part(0)->setFocus();
  EXPECT_EQ(octet.last().at(0).toInt(), 3);
  EXPECT_EQ(whole.count(), 1);
}

}  // namespace
