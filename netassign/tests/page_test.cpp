// The IP configuration page, its worker and the force-IP dialog, driven
// through the window objects: listing Aravis' fake GigE Vision camera, the
// address statuses of the tree, the proposal, the entry and send-time address
// rules, and the stores through the camera library with the force-IP peers.

// The platform layer before GLib, whose TRUE and FALSE macros it does not
// survive; Aravis (GLib) before Qt, whose keyword macros GLib does not.
#include "win32/process.h"

#include "fake_camera.h"
#include "forceip_peer.h"

#include "netassign_app.h"

#include "IpRules.h"
#include "MainWindow.h"
#include "MolbIpAdder.h"
#include "MolbRoVadozo.h"
#include "NetassignDialogs.h"
#include "records.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

::testing::Environment* const app = ::testing::AddGlobalTestEnvironment(new NetassignApp<>);

// QIcon has no comparison operator, so both icons are drawn at 16 by 16 and their pixels compared.
bool sameIcon(const QIcon& icon, const char* resource) {
  return icon.pixmap(16, 16).toImage() == QIcon(resource).pixmap(16, 16).toImage();
}

// Runs call; a message box it opens is recorded ("title|text") and answered
// with its first button.
template <class Call>
QString boxDuring(Call call) {
  QString seen;
  // A message box run with exec() blocks call() in a nested event loop. Timers still fire there,
  // so the box can be found and answered from this one.
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    // The cast gives null for other modal windows, so a ZunForceIpDlg is left to whileModal and
    // the two helpers can be nested.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    // A later box overwrites an earlier one, so the text returned is that of the last box.
    seen = box->windowTitle() + "|" + box->text();
    box->buttons().first()->click();
  });
  timer.start();
  call();
  // The timer ends with this function. A caller that expects a box from the worker's result must
  // therefore wait for the worker inside call().
  return seen;
}

// Each test gets a page of its own, while the fake camera comes from a shared function. The page
// lists cameras as soon as it is built, so SetUp makes sure of the camera first and then waits for
// that listing to end.
class Page : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(vornctest::FakeCamera(), nullptr);
    page_ = std::make_unique<MolbRoVadozo>();
    ASSERT_TRUE(idle());
  }

  // False after 20 seconds. The wait runs the event loop, without which the worker's signals would
  // not reach the page.
  bool idle() {
    return QTest::qWaitFor([&] { return !page_->worker()->isRunning() && page_->loadingOverlay()->isHidden(); },
                           20000);
  }

  // Replaces the listed tree with made-up records, so a test can choose addresses, adapters and
  // masks that the loopback does not offer.
  void show(std::initializer_list<IpDeviceRecord*> records) { showRecords(*page_, records); }

  // Adapters are the top level and cameras their children. The result goes adapter by adapter, so
  // an index matches the record's place only when records of one adapter stand together.
  std::vector<QTreeWidgetItem*> cameras() const {
    std::vector<QTreeWidgetItem*> all;
    QTreeWidget* tree = page_->deviceTree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j) all.push_back(tree->topLevelItem(i)->child(j));
    return all;
  }

  QTreeWidgetItem* camera(const QString& part) const {
    for (QTreeWidgetItem* c : cameras())
      if (c->text(0).contains(part)) return c;
    return nullptr;
  }

  void select(QTreeWidgetItem* item) { page_->deviceTree()->setCurrentItem(item); }

  QString row(const QString& name) const {
    QTableWidget* t = page_->propertyTable();
    for (int i = 0; i < t->rowCount(); ++i)
      if (t->item(i, 0) && t->item(i, 0)->text() == name) return t->item(i, 1)->text();
    return "<none>";
  }

  std::unique_ptr<MolbRoVadozo> page_;
};

TEST_F(Page, ListsTheFakeCameraUnderItsAdapter) {
  QTreeWidgetItem* fake = nullptr;
  // The serial number stands only in the property table, so each camera has to be selected to read
  // it.
  for (QTreeWidgetItem* c : cameras()) {
    select(c);
    if (row("Serial Number") == vornctest::kSerial) fake = c;
  }
  ASSERT_NE(fake, nullptr) << "the fake camera is not in the tree";
  // The loop ends with the last camera selected, which need not be the fake one.
  select(fake);
  EXPECT_EQ(fake->parent()->text(0), "lo(127.0.0.1[])");
  // Only the start is compared, because the hardware address after the bracket is read from the
  // listing and not fixed by the test.
  EXPECT_TRUE(fake->text(0).startsWith("Fake(127.0.0.1[")) << fake->text(0).toStdString();
  EXPECT_EQ(row("IP Address"), "127.0.0.1");
  EXPECT_EQ(row("Manufacturer"), "Aravis");
  EXPECT_EQ(page_->propertyTable()->rowCount(), 8);
  // The camera answers at the adapter's own address.
  EXPECT_EQ(fake->text(2), "2");
  EXPECT_TRUE(sameIcon(fake->icon(0), ":/Image/Warn"));
  EXPECT_TRUE(page_->saveButton()->isEnabled());
}

TEST_F(Page, TwoRefreshesInARowBuildTheTreeOnce) {
  page_->slot_refresh_device();
  page_->slot_refresh_device();
  ASSERT_TRUE(idle());
  QTest::qWait(50);  // a second build would have begun by now
  int fakes = 0;
  for (QTreeWidgetItem* c : cameras()) {
    select(c);
    // Adds 1 for each entry with the fake camera's serial number; a tree filled twice would give
    // 2.
    fakes += row("Serial Number") == vornctest::kSerial;
  }
  EXPECT_EQ(fakes, 1);
  EXPECT_EQ(page_->deviceTree()->topLevelItemCount(), 1);
}

TEST_F(Page, StatusesOfTheCamerasUnderTheirAdapters) {
  show({record(0, "192.168.1.20", "eth0", "192.168.1.5"), record(1, "192.168.1.5", "eth0", "192.168.1.5"),
        record(2, "192.168.1.30", "eth0", "192.168.1.5"), record(3, "192.168.1.30", "eth0", "192.168.1.5"),
        record(4, "10.0.0.5", "eth1", "110.0.0.1"), record(5, "10.0.7.9", "eth2", "10.0.0.5", "255.255.0.0"),
        record(6, "10.1.0.9", "eth2", "10.0.0.5", "255.255.0.0")});
  struct Case {
    int index;
    const char* status;
    bool red;
    const char* icon;
  };
  const std::vector<QTreeWidgetItem*> all = cameras();
  // Stops the test here if an entry is missing, since the cases below index this list directly.
  ASSERT_EQ(all.size(), 7u);
  // Seven records name three adapters, and cameras of the same adapter share one top-level entry.
  EXPECT_EQ(page_->deviceTree()->topLevelItemCount(), 3);
  for (const Case& c : {Case{0, "0", false, ":/Image/LogoIP"}, Case{1, "2", false, ":/Image/Warn"},
                        Case{2, "3", false, ":/Image/Warn"}, Case{3, "0", false, ":/Image/Warn"},
                        // Another subnet, though the adapter's address ends in the camera's first octets.
                        Case{4, "1", true, ":/Image/LogoIP"},
                        // The adapter's mask decides, not the first three octets.
                        Case{5, "0", false, ":/Image/LogoIP"}, Case{6, "1", true, ":/Image/LogoIP"}}) {
    QTreeWidgetItem* item = all[c.index];
    EXPECT_EQ(item->text(2), c.status) << c.index;
    EXPECT_EQ(item->foreground(0).color() == QColor(255, 0, 0), c.red) << c.index;
    EXPECT_TRUE(sameIcon(item->icon(0), c.icon)) << c.index;
  }
  EXPECT_EQ(all[4]->parent()->text(0), "eth1(110.0.0.1[AA-BB-CC-DD-EE-FF])");
  EXPECT_EQ(all[0]->text(0), "Cam(192.168.1.20[00-11-22-33-44-10])");
}

TEST_F(Page, SelectingACameraProposesAFreeAddressAndAnAdapterDisablesTheEditors) {
  show({record(0, "192.168.1.20", "eth0", "192.168.1.5"), record(1, "192.168.1.30", "eth0", "192.168.1.5")});
  QTreeWidgetItem* first = camera("192.168.1.20");
  QTreeWidgetItem* host = first->parent();
  // The test does not count on a particular free address, so it asks for a proposal many times and
  // checks the rules on each.
  for (int i = 0; i < 40; ++i) {
    // Selecting an item that is already current changes nothing in Qt, so the adapter is selected
    // in between to make the next selection count.
    select(host);
    select(first);
    const QString proposal = page_->addressEditor()->text();
    const auto a = netassign::parseAddress(proposal);
    ASSERT_TRUE(a) << proposal.toStdString();
    // The shift drops the last octet and leaves 0xC0A801, which is 192.168.1, the adapter's
    // network.
    EXPECT_EQ(*a >> 8, 0xC0A801u) << proposal.toStdString();
    EXPECT_TRUE((*a & 0xFF) >= 1 && (*a & 0xFF) <= 254) << proposal.toStdString();
    EXPECT_TRUE(proposal != "192.168.1.5" && proposal != "192.168.1.20" && proposal != "192.168.1.30");
    // The gateway is host 1 of the network, or host 2 when the proposal itself is host 1, so the
    // two do not collide.
    EXPECT_EQ(page_->gatewayEditor()->text(), (*a & 0xFF) == 1 ? "192.168.1.2" : "192.168.1.1");
  }
  EXPECT_EQ(page_->maskEditor()->text(), "255.255.255.0");
  EXPECT_EQ(row("Serial Number"), "S0");
  EXPECT_TRUE(page_->saveButton()->isEnabled());
  EXPECT_TRUE(page_->addressEditor()->isEnabled());
  // The mask is taken from the adapter and is not for the user to enter, even with a camera
  // selected.
  EXPECT_FALSE(page_->maskEditor()->isEnabled());

  select(host);
  EXPECT_EQ(page_->propertyTable()->rowCount(), 5);
  EXPECT_EQ(row("Show Name"), "eth0(192.168.1.5[AA-BB-CC-DD-EE-FF])");
  EXPECT_EQ(row("Subnet Mask"), "255.255.255.0");
  // The list's type is spelled out because the three widgets have different classes, from which it
  // could not be deduced.
  for (QWidget* w : std::initializer_list<QWidget*>{page_->saveButton(), page_->addressEditor(), page_->staticChoice()})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
}

// A click on the link opens the machine's network settings (here a program
// that leaves a file); without such a program the link is disabled.
TEST_F(Page, AdapterLinkOpensTheNetworkSettings) {
  const std::filesystem::path dir = std::filesystem::path(win32::SystemCommandLog()).parent_path();
  const std::filesystem::path opened = dir / "network_settings_opened", program = dir / "network_settings";
  std::filesystem::create_directories(dir);
  std::filesystem::remove(opened);
  // The temporary stream closes at the end of this statement, so the script is complete before it
  // is made executable and run.
  std::ofstream(program) << "#!/bin/sh\ntouch '" << opened.string() << "'\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  // Set before the page is built, because the link is already enabled or disabled when the
  // constructor returns.
  qputenv("VORN_NETCONNECTIONS_COMMAND", QByteArray::fromStdString(program.string()));
  auto page = std::make_unique<MolbRoVadozo>();
  QLabel* link = page->adapterLink();
  ASSERT_TRUE(link->isEnabled());
  page->resize(900, 600);
  page->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  // Clears earlier entries, so the first line read below comes from this click.
  std::filesystem::remove(win32::SystemCommandLog());
  // Only the anchor's text reacts to a click and the label may be larger, so the place of the text
  // is worked out from the font and the alignment.
  const QRect text = link->fontMetrics().boundingRect(link->rect(), link->alignment(), "Configure network adapter");
  QTest::mouseClick(link, Qt::LeftButton, {}, text.center());
  // The program runs as a process of its own, so its file may appear some time after the click.
  EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(opened); }, 10000));
  std::ifstream log(win32::SystemCommandLog());
  std::string line;
  ASSERT_TRUE(std::getline(log, line));
  EXPECT_EQ(line, "control.exe\tnetconnections");
  page.reset();

  qputenv("VORN_NETCONNECTIONS_COMMAND", "");
  const QByteArray path = qgetenv("PATH");
  // The folder holds only the script made above, so a search of PATH finds none of the system's
  // settings programs.
  qputenv("PATH", QByteArray::fromStdString(dir.string()));  // no network settings program
  MolbRoVadozo without;
  // Put back at once, since later tests start programs such as tshark through PATH.
  qputenv("PATH", path);
  EXPECT_FALSE(without.adapterLink()->isEnabled());
}

TEST_F(Page, EnteredFirstAndLastOctetsFollowTheirRules) {
  struct Case {
    int octet, value;
    const char* message;  // empty: accepted
  };
  // The first octet is tried at both limits and at 127, the last at 0, 254 and 255. The second
  // accepts 0, which shows that the rules go by the octet's position.
  for (const Case& c : {Case{0, 0, "0 is not a valid value, make a value between 1 and 223 and not equal to 127 !"},
                        Case{0, 224, "224 is not a valid value, make a value between 1 and 223 and not equal to 127 !"},
                        Case{0, 127, "127 is not a valid value, make a value between 1 and 223 and not equal to 127 !"},
                        Case{0, 223, ""}, Case{3, 255, "255 is not a valid value, make a value between 0 and 255 !"},
                        Case{3, 0, "0 is not a valid value, make a value between 0 and 255 !"}, Case{3, 254, ""},
                        Case{1, 0, ""}}) {
    MolbIpAdder* editor = page_->addressEditor();
    // Starts each case from an accepted address, so just the one octet under test can cause a
    // message.
    editor->setText("10.20.30.40");
    editor->setOctet(c.octet, c.value);
    // Setting the octet from code stands in for typing, so the signal that ends an entry is
    // emitted by hand.
    const QString box = boxDuring([&] { emit editor->signal_editingFinished(c.octet); });
    EXPECT_EQ(box, *c.message ? QString("Waring|") + c.message : QString()) << c.octet << " " << c.value;
    // A refused value is replaced by 1 in either octet, so 224 in the first and 255 in the last
    // both become 1; an accepted one stays.
    EXPECT_EQ(editor->octet(c.octet), *c.message ? 1 : c.value) << c.octet << " " << c.value;
  }
}

// 127 in the first octet is corrected to 1 with a warning, then 169 is
// entered there again: the gateway follows the address each time.
TEST_F(Page, TheGatewayFollowsAFirstOctetEnteredAgainAfterItsCorrection) {
  show({record(0, "169.254.207.20", "eth0", "169.254.207.5")});
  page_->resize(900, 600);
  page_->show();
  page_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(page_.get()));
  select(camera("169.254.207.20"));
  MolbIpAdder* editor = page_->addressEditor();
  ASSERT_TRUE(editor->part(0)->isEnabled());
  // The proposal's last octet is not known beforehand, so the expected texts below are built from
  // it.
  const int last = editor->octet(3);  // the proposed free address
  // Typed into the first octet, which the editor leaves by itself after three digits.
  const auto enterFirst = [&](int value) {
    IpPartLineEdit* first = editor->part(0);
    page_->activateWindow();  // back from a warning box
    // Without focus the keys would go nowhere; the returned text matches neither expectation below
    // and so fails the test.
    if (!QTest::qWaitForWindowActive(page_.get())) return QString("not active");
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() / 2, first->height() / 2));
    // Selects the old digits, so that typing replaces them.
    QTest::keyClick(first, Qt::Key_A, Qt::ControlModifier);
    return boxDuring([&] {
      QTest::keyClicks(first, QString::number(value));
      // Three digits have already moved the focus on, and a Tab then would leave the next octet
      // instead. It is sent only when the focus is still here.
      if (first->hasFocus()) QTest::keyClick(first, Qt::Key_Tab);
    });
  };
  EXPECT_TRUE(enterFirst(127).startsWith("Waring|127 is not a valid value"));
  // Only the first octet is corrected: 127.254.207.x becomes 1.254.207.x.
  EXPECT_EQ(editor->text(), QString("1.254.207.%1").arg(last));
  EXPECT_EQ(page_->gatewayEditor()->text(), last == 1 ? "1.254.207.2" : "1.254.207.1");
  // An empty text means that no box appeared, so 169 is accepted without a warning.
  EXPECT_EQ(enterFirst(169), QString());
  EXPECT_EQ(editor->text(), QString("169.254.207.%1").arg(last));
  EXPECT_EQ(page_->gatewayEditor()->text(), last == 1 ? "169.254.207.2" : "169.254.207.1");
}

// Stores through the camera library, answered by the force-IP responder.
class Store : public Page {
 protected:
  void SetUp() override {
    // The skip returns from SetUp before the page is built, and googletest then leaves out the
    // test body.
    if (!peer_.ok()) GTEST_SKIP() << "no packet socket on the loopback here";
    Page::SetUp();
  }
  // Returns with the fake camera selected, so row() can be used right after it. Null when it is
  // not listed.
  QTreeWidgetItem* fakeCamera() {
    for (QTreeWidgetItem* c : cameras()) {
      select(c);
      if (row("Serial Number") == vornctest::kSerial) return c;
    }
    return nullptr;
  }
  // Reads the fake camera's memory in this process, past the page and the camera library, so it
  // shows what was really stored. A failed read leaves 0.
  static uint32_t persistentRegister(uint32_t address) {
    uint32_t v = 0;
    arv_fake_camera_read_register(arv_gv_fake_camera_get_fake_camera(vornctest::FakeCamera()), address, &v);
    return v;
  }
  // Built with the fixture, before SetUp, and new for each test, so commands() starts out empty.
  forceip::Responder peer_;
};

TEST_F(Store, StaticIpIsForcedThenStoredInTheCamera) {
  QTreeWidgetItem* fake = fakeCamera();
  ASSERT_NE(fake, nullptr);
  select(fake);
  const QString mac = row("MAC Address");
  page_->addressEditor()->setText("192.168.7.42");
  // The gateway is worked out when an entry ends, and setText() stands in for typing, so the
  // signal is emitted here.
  emit page_->addressEditor()->signal_editingFinished();
  EXPECT_EQ(page_->gatewayEditor()->text(), "192.168.7.1");
  EXPECT_EQ(page_->maskEditor()->text(), "255.0.0.0") << "the adapter's mask";
  // Its constructor waits until tshark reports that it is capturing, so it has to come before the
  // save or the command could be missed.
  forceip::Capture capture;
  const QString box = boxDuring([&] {
    page_->slot_save_device();
    // Waits inside the call, so that a box opened by the worker's result is still seen by
    // boxDuring.
    EXPECT_TRUE(idle());
  });
  EXPECT_EQ(box, "");
  // Persistent IP, subnet mask and gateway of the bootstrap registers.
  EXPECT_EQ(persistentRegister(0x064C), 0xC0A8072Au);
  EXPECT_EQ(persistentRegister(0x065C), 0xFF000000u);
  EXPECT_EQ(persistentRegister(0x066C), 0xC0A80701u);
  const std::vector<forceip::Command> sent = peer_.commands();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().ip, "192.168.7.42");
  EXPECT_EQ(sent.back().mask, "255.0.0.0");
  EXPECT_EQ(sent.back().gateway, "192.168.7.1");
  if (capture.capturing()) {
    // The page writes the hardware address with dashes, and tshark with colons in lower case.
    EXPECT_EQ(capture.decoded(), QString(mac).replace('-', ':').toLower().toStdString() + ",192.168.7.42,255.0.0.0,192.168.7.1");
  }
  // The entry shows the stored address, now outside the adapter's subnet; the
  // editors keep what was entered.
  EXPECT_EQ(fake->text(0), "Fake(192.168.7.42[" + mac + "])");
  EXPECT_EQ(fake->text(2), "1");
  EXPECT_EQ(row("IP Address"), "192.168.7.42");
  EXPECT_EQ(page_->addressEditor()->text(), "192.168.7.42");
}

TEST_F(Store, AnUnansweredForceIsReportedAndNothingIsStored) {
  peer_.setAnswering(false);
  QTreeWidgetItem* fake = fakeCamera();
  ASSERT_NE(fake, nullptr);
  select(fake);
  const QString before = fake->text(0);
  const uint32_t stored = persistentRegister(0x064C);
  // 0xC0A8082B is 192.168.8.43. If the camera already holds it, another address is entered, so an
  // unchanged register really means that nothing was stored.
  page_->addressEditor()->setText(stored == 0xC0A8082B ? "192.168.8.44" : "192.168.8.43");
  emit page_->addressEditor()->signal_editingFinished();
  const QString box = boxDuring([&] {
    page_->slot_save_device();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page_->worker()->isRunning(); }, 5000));
    // The worker's result may reach the page after the thread has ended, and this gives it time to
    // open the box.
    QTest::qWait(50);
  });
  EXPECT_EQ(box, "Error|Module:Set Ip Address - Status:Timeout");
  EXPECT_TRUE(idle());
  EXPECT_EQ(persistentRegister(0x064C), stored);
  EXPECT_EQ(fake->text(0), before);
  // One command and no more: the timeout does not lead to a second try.
  EXPECT_EQ(peer_.commands().size(), 1u);
}

TEST_F(Store, ForceDialogConfirmsTheProposalAndForcesIt) {
  // A made-up record is enough, since the responder acknowledges a command for any hardware
  // address.
  show({record(0, "192.168.1.20", "eth0", "192.168.1.5")});
  page_->forceChoice()->setChecked(true);
  QTreeWidgetItem* cam = camera("192.168.1.20");
  select(cam);
  EXPECT_FALSE(page_->addressEditor()->isEnabled()) << "the dialog takes the address";
  whileModal<ZunForceIpDlg>([&] { page_->slot_save_device(); return 0; }, [&](ZunForceIpDlg* d) {
    EXPECT_EQ(d->messageLabel()->text(), "Current IP address available, whether to reset ?");
    EXPECT_TRUE(d->addressEditor()->text().startsWith("192.168.1.")) << d->addressEditor()->text().toStdString();
    // The dialog keeps the network part of the proposal fixed and lets the user change the host
    // octet alone.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(d->addressEditor()->part(i)->isEnabled()) << i;
    EXPECT_TRUE(d->addressEditor()->part(3)->isEnabled());
    d->addressEditor()->part(3)->setText("77");
    d->okButton()->click();
  });
  ASSERT_TRUE(idle());
  const std::vector<forceip::Command> sent = peer_.commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].mac, "00:11:22:33:44:10");
  EXPECT_EQ(sent[0].ip, "192.168.1.77");
  EXPECT_EQ(sent[0].mask, "255.255.255.0");
  EXPECT_EQ(sent[0].gateway, "192.168.1.1");
  EXPECT_EQ(cam->text(0), "Cam(192.168.1.77[00-11-22-33-44-10])");
  // The worker's record is brought up to date along with the tree, so the two agree on the
  // camera's address.
  EXPECT_EQ(QString(page_->worker()->deviceList[0]->gige.ip), "192.168.1.77");
}

TEST_F(Store, ForceDialogEndingsThatSendNothing) {
  show({record(0, "192.168.1.5", "eth0", "192.168.1.5")});
  page_->forceChoice()->setChecked(true);
  select(camera("192.168.1.5"));
  // Cancelled: the overlay goes again.
  whileModal<ZunForceIpDlg>([&] { page_->slot_save_device(); return 0; }, [&](ZunForceIpDlg* d) {
    EXPECT_EQ(d->messageLabel()->text(), "Camera IP is the same as Host NIC IP !");
    d->cancelButton()->click();
  });
  EXPECT_TRUE(page_->loadingOverlay()->isHidden());
  // An emptied last octet gives an address ending in a dot, which the camera
  // library refuses before anything is sent; the refusal is told.
  const QString box = boxDuring([&] {
    whileModal<ZunForceIpDlg>([&] { page_->slot_save_device(); return 0; }, [&](ZunForceIpDlg* d) {
      d->addressEditor()->part(3)->clear();
      // Called directly instead of through the button, so that address() can be read while the
      // dialog still exists.
      d->slot_pushbutton_ok();
      EXPECT_EQ(d->address(), "192.168.1.");
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page_->worker()->isRunning(); }, 5000));
    QTest::qWait(50);
  });
  EXPECT_EQ(box, "Error|Module:Force Ip - Status:InvalidParameter");
  EXPECT_TRUE(page_->loadingOverlay()->isHidden());
  EXPECT_TRUE(peer_.commands().empty());
  // DHCP is not carried out: the job ends at once.
  page_->dhcpChoice()->setChecked(true);
  // Two signals tell the endings apart: the thread's exit is counted once, while no result of a
  // set is given.
  QSignalSpy ends(page_->worker(), &IpContorlThread::signal_thread_exit);
  QSignalSpy results(page_->worker(), &IpContorlThread::signal_set_ip_success);
  page_->slot_save_device();
  ASSERT_TRUE(idle());
  EXPECT_EQ(ends.count(), 1);
  EXPECT_EQ(results.count(), 0);
  EXPECT_TRUE(peer_.commands().empty());
}

// Save sends what the editors show under the adapter's mask, also a gateway
// outside a narrow subnet or an address that is its broadcast address: typed
// with keys, Save clicked, for a static address and through the force dialog.
TEST_F(Store, SaveSendsTheEnteredConfigurationAsItStands) {
  struct Case {
    bool force;
    const char *mask, *lastOctet, *ip, *gateway, *box;
  };
  for (const Case& c : {Case{false, "255.255.255.128", "200", "192.168.1.200", "192.168.1.1",
                             // The listed record is no camera the library can open.
                             "Error|Module:ZunDevOpen - Status:"},
                        Case{true, "255.255.255.252", "7", "192.168.1.7", "192.168.1.1", ""}}) {
    // The responder keeps its commands over both cases, so each case is measured from the count at
    // its start.
    const size_t before = peer_.commands().size();
    page_->slot_refresh_device();  // the tree below is shown as a listing's
    ASSERT_TRUE(idle());
    show({record(5, "192.168.1.20", "eth0", "192.168.1.5", c.mask)});
    page_->resize(900, 600);
    page_->show();
    page_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page_.get()));
    (c.force ? page_->forceChoice() : page_->staticChoice())->setChecked(true);
    QTreeWidgetItem* cam = camera("192.168.1.20");
    ASSERT_NE(cam, nullptr);
    select(cam);
    const auto typeLast = [&](IpPartLineEdit* last) {
      QTest::mouseClick(last, Qt::LeftButton, {}, QPoint(last->width() / 2, last->height() / 2));
      QTest::keyClick(last, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(last, c.lastOctet);
    };
    const QString box = boxDuring([&] {
      if (c.force) {
        // The dialog is handled here, while the timer of the enclosing boxDuring passes it over
        // and waits for a message box.
        whileModal<ZunForceIpDlg>(
            [&] {
              QTest::mouseClick(page_->saveButton(), Qt::LeftButton);
              return 0;
            },
            [&](ZunForceIpDlg* d) {
              typeLast(d->addressEditor()->part(3));
              QTest::mouseClick(d->okButton(), Qt::LeftButton);
            });
      } else {
        typeLast(page_->addressEditor()->part(3));
        // Tab ends the entry, which makes the page work out the gateway before Save is clicked.
        QTest::keyClick(page_->addressEditor()->part(3), Qt::Key_Tab);
        EXPECT_EQ(page_->gatewayEditor()->text(), c.gateway);
        QTest::mouseClick(page_->saveButton(), Qt::LeftButton);
      }
      EXPECT_TRUE(idle());
      QTest::qWait(50);
    });
    // An expected error is compared by its beginning only, as the status after it is left open.
    EXPECT_TRUE(*c.box ? box.startsWith(c.box) : box.isEmpty()) << box.toStdString();
    const std::vector<forceip::Command> sent = peer_.commands();
    // The static case also sends its force command first; it fails only afterwards, when the
    // camera is to be opened.
    ASSERT_EQ(sent.size(), before + 1) << c.ip;
    EXPECT_EQ(sent.back().ip, c.ip);
    EXPECT_EQ(sent.back().mask, c.mask);
    EXPECT_EQ(sent.back().gateway, c.gateway);
    // Column 1 holds the address alone. It is checked where the job succeeds, as the static case
    // ends in an error.
    if (c.force) {
      EXPECT_EQ(cam->text(1), c.ip);
    }
  }
}

TEST_F(Store, PersistentSetFailingInTheLastCallIsReported) {
  QTreeWidgetItem* fake = fakeCamera();
  ASSERT_NE(fake, nullptr);
  // The job is set up on the worker itself, past the page's editors, because they would fill in a
  // gateway.
  IpContorlThread* worker = page_->worker();
  for (const IpDeviceRecord* r : worker->deviceList)
    if (std::strcmp(r->info.serial, vornctest::kSerial) == 0) worker->currentRecord = *r;
  // Only the worker's copy of the record is changed; the entry in deviceList keeps its address.
  put(worker->currentRecord.gige.ip, "192.168.9.9");
  put(worker->currentRecord.gige.mask, "255.255.255.0");
  std::memset(worker->currentRecord.gige.gateway, 0, sizeof worker->currentRecord.gige.gateway);
  QSignalSpy results(worker, &IpContorlThread::signal_set_ip_success);
  // The force takes an empty gateway as none; the persistent set refuses it.
  const QString box = boxDuring([&] {
    worker->startJob(IpContorlThread::kSetPersistent);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !worker->isRunning(); }, 5000));
    QTest::qWait(50);
  });
  // One result for the whole job, although the force succeeded before the persistent set was
  // refused.
  ASSERT_EQ(results.count(), 1);
  EXPECT_FALSE(results[0][0].toBool());
  EXPECT_EQ(results[0][1].toString(), "Module:Set Ip Address - Status:InvalidParameter");
  EXPECT_EQ(box, "Error|Module:Set Ip Address - Status:InvalidParameter");
  // The single command shows that the force went out before the failure, so the error comes from
  // the step after it.
  EXPECT_EQ(peer_.commands().size(), 1u);
}

}  // namespace
