/*
 * Counts edges on a frame grabber's inputs by one of two methods and shows the totals. Start sets
 * the board's statistics mode and registers a callback per ticked signal; in software mode these
 * callbacks add to counts_, in hardware mode the timer copies the board's counters into it. The
 * timer refreshes the labels in both modes. Stop unregisters exactly the events that Start
 * recorded in registered_, and has to run before the dialog goes away because the callbacks hold a
 * pointer to it. The signal's index ties together the table, rows, counts and callbacks.
 */
#include "ZunSignalCheckDlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "BoardLibrary.h"
#include "QBaseMessageBox.h"
#include "ZunFrameGrabber.h"

namespace {

// One input line: its texts, and the bit that eventOf adds to the edge class to form the event
// number.
struct SignalInfo {
  const char* caption;
  const char* name;  // object name suffix
  unsigned mask;     // input channel bit; 0 for the second board sync
  const char* failure;
};
// The order is fixed: a row's index also selects its countEdge instance, its place in counts_ and
// its hardware counter number.
constexpr SignalInfo kSignalTable[ZunSignalCheckDlg::kSignals] = {
    {"General Input1", "GeneralInput1", 0x02, "Register callback General Input 1 failure !"},
    {"General Input 2", "GeneralInput2", 0x04, "Register callback General Input 2 failure !"},
    {"Shaft Encoder A", "ShaftEncoderA", 0x08, "Register callback Shaft Encoder A failure !"},
    {"Shaft Encoder B", "ShaftEncoderB", 0x10, "Register callback Shaft Encoder B failure !"},
    {"Board Sync", "BoardSync", 0x20, "Register callback Board Sync failure !"},
    {"Integration Signal 1", "IntegrationSignal1", 0x40, "Register callback Integration Signal 1 failure !"},
    {"Integration Signal 2", "IntegrationSignal2", 0x80, "Register callback Integration Signal 2 failure !"},
    {"Board Sync2", "BoardSync2", 0, "Register callback Board Sync2 failure !"},
};
// Positions in kSignalTable. The second sync must stay last, since loops that stop before
// kBoardSync2 rely on that to leave it out.
constexpr int kBoardSync = 4, kBoardSync2 = 7;
constexpr unsigned kStatisticsMode = 0x20000011, kEdgeCounterBase = 0x20000008;

// Looked up anew on each use, because the current grabber can change while the dialog exists.
VORN_BOARD_HANDLE boardHandle() { return currentFrameGrabber ? currentFrameGrabber->handle() : VORN_INVALID_HANDLE; }

using Callback = void(VORN_STDCALL*)(void*);

}  // namespace

// The callback receives nothing but the context pointer, so the signal number is built into the
// function itself, one instance per signal. Relaxed order is enough because no other data depends
// on the count.
template <int Signal>
void VORN_STDCALL ZunSignalCheckDlg::countEdge(void* context) {
  static_cast<ZunSignalCheckDlg*>(context)->counts_[Signal].fetch_add(1, std::memory_order_relaxed);
}

// Registered in hardware mode, where the totals come from the board's counters; counting here as
// well would mix two sources in counts_.
void VORN_STDCALL ZunSignalCheckDlg::armInput(void*) {}

ZunSignalCheckDlg::ZunSignalCheckDlg(QWidget* parent) : QBaseDialog(parent), timer_(new QTimer(this)) {
  // The widths are the least each column takes: captions in a wider font grow their column.
  QWidget* content = contentWidget();
  content->resize(541, 469);
  auto* outer = new QVBoxLayout(content);
  auto* method = new QHBoxLayout;
  methodCaption_ = new QLabel;
  methodCaption_->setMinimumWidth(130);
  software_ = new QRadioButton;
  software_->setObjectName("radioButtonStatistical");
  hardware_ = new QRadioButton;
  hardware_->setObjectName("radioButtonRecordStatistical");
  for (QRadioButton* b : {software_, hardware_}) b->setMinimumWidth(160);
  method->addWidget(methodCaption_);
  method->addWidget(software_);
  method->addWidget(hardware_);
  method->addStretch();
  outer->addLayout(method);

  auto* grid = new QGridLayout;
  for (int i = 0; i < kSignals; ++i) {
    const QString name = kSignalTable[i].name;
    Row& r = rows_[i];
    r.check = new QCheckBox;
    r.check->setObjectName("checkBox" + name);
    r.check->setMinimumWidth(140);
    r.polarityCaption = new QLabel;
    r.polarityCaption->setMinimumWidth(60);
    if (i == kBoardSync2) r.polarityCaption->setObjectName("labelPolarityBoardSync2");
    r.polarity = new QComboBox;
    r.polarity->setObjectName("comboBox" + name);
    r.polarity->setFixedWidth(75);
    r.count = new QLabel;
    r.count->setObjectName("label" + name);
    r.count->setMinimumWidth(200);
    QWidget* cells[] = {r.check, r.polarityCaption, r.polarity, r.count};
    for (int c = 0; c < 4; ++c) grid->addWidget(cells[c], i, c);
    // clicked is emitted for user actions and not for setChecked, so Select All and the single
    // boxes can set each other without looping.
    connect(r.check, &QCheckBox::clicked, this, &ZunSignalCheckDlg::slotCheckSelectType);
  }
  outer->addLayout(grid);

  auto* buttons = new QHBoxLayout;
  selectAll_ = new QCheckBox;
  selectAll_->setObjectName("checkBoxSelectAll");
  start_ = new QPushButton;
  start_->setObjectName("pushButtonStart");
  stop_ = new QPushButton;
  stop_->setObjectName("pushButtonStop");
  buttons->addWidget(selectAll_);
  buttons->addStretch();
  buttons->addWidget(start_);
  buttons->addWidget(stop_);
  outer->addLayout(buttons);

  software_->setChecked(true);
  connect(start_, &QPushButton::clicked, this, &ZunSignalCheckDlg::slotPushButtonStart);
  connect(stop_, &QPushButton::clicked, this, &ZunSignalCheckDlg::slotPushButtonStop);
  connect(selectAll_, &QCheckBox::clicked, this, &ZunSignalCheckDlg::slotCheckSelectAll);
  connect(timer_, &QTimer::timeout, this, &ZunSignalCheckDlg::slotTimerTimeOut);
  retranslateUi();
  // The larger value wins in each direction: a hint of 600 x 400 gives 600 x 469.
  content->resize(content->sizeHint().expandedTo(QSize(541, 469)));
  adjustToContent();
  updateBoardControls();
}

ZunSignalCheckDlg::~ZunSignalCheckDlg() {
  // No board callback may keep this dialog as its context.
  if (std::any_of(std::begin(registered_), std::end(registered_), [](const auto& e) { return e.has_value(); }))
    slotPushButtonStop();
}

void ZunSignalCheckDlg::retranslateUi() {
  contentWidget()->setWindowTitle(tr("Check Signal"));
  setWindowTitle(contentWidget()->windowTitle());
  methodCaption_->setText(tr("Check Signal Method:"));
  software_->setText(tr("Software Statistical"));
  hardware_->setText(tr("Hardware Statistical"));
  for (int i = 0; i < kSignals; ++i) {
    Row& r = rows_[i];
    r.check->setText(tr(i == kBoardSync ? "Board Sync1" : kSignalTable[i].caption));
    r.polarityCaption->setText(tr("Polarity:"));
    r.polarity->clear();
    // Index 0 must stay Rising, as eventOf and boardSyncCounter test for it. Refilling the emptied
    // box also makes Rising the current choice again.
    r.polarity->addItems({tr("Rising"), tr("Falling")});
    r.count->setText(tr("Trigger Count: 0"));
  }
  selectAll_->setText(tr("Select All"));
  start_->setText(tr("Start"));
  stop_->setText(tr("Stop"));
  setTitle(windowTitle());
}

bool ZunSignalCheckDlg::coaxPress() const { return currentFrameGrabber && currentFrameGrabber->kind() == 2; }

// The board library's input classes: 0x400000 counts rising edges, 0x800000 falling ones.
unsigned ZunSignalCheckDlg::eventOf(int signal) const {
  const bool rising = rows_[signal].polarity->currentIndex() == 0;
  // General Input 2 on rising edges gives 0x400000 + 0x04 = 0x400004; Shaft Encoder A on falling
  // edges gives 0x800000 + 0x08 = 0x800008.
  return (rising ? VORN_EVENT_INPUT_RISING_CLASS : VORN_EVENT_INPUT_FALLING_CLASS) + kSignalTable[signal].mask;
}

// The CoaXPress board's counters of its two sync inputs, by the polarity shown.
unsigned ZunSignalCheckDlg::boardSyncCounter(int signal) const {
  const bool rising = rows_[signal].polarity->currentIndex() == 0;
  // Any signal other than kBoardSync is taken as the second sync, so callers pass just these two.
  return signal == kBoardSync ? (rising ? 0x30000039u : 0x3000003Au) : (rising ? 0x3000003Bu : 0x3000003Cu);
}

void ZunSignalCheckDlg::information(const char* text) {
  QBaseMessageBox::information(nullptr, "Information", tr(text), QBaseMessageBox::YesOnly, QBaseMessageBox::Yes);
}

void ZunSignalCheckDlg::slotPushButtonStart() {
  const VORN_BOARD_HANDLE handle = boardHandle();
  if (handle == VORN_INVALID_HANDLE) {
    information("Please open the collection card !");
    return;
  }
  if (std::none_of(std::begin(rows_), std::end(rows_), [](const Row& r) { return r.check->isChecked(); })) {
    information("Select the signal you want to check !");
    return;
  }
  const bool softwareMethod = software_->isChecked();
  // Software counts are cleared before any callback is registered, so no edge of the new run is
  // wiped out.
  if (softwareMethod) {
    for (int i = 0; i < kSignals; ++i) {
      counts_[i].store(0, std::memory_order_relaxed);
      slotUpdateTriggerCount(i);
    }
  }
  // Seven entries for eight signals: the second sync has no callback, and registered_ has the same
  // seven places.
  static constexpr Callback counters[kSignals - 1] = {countEdge<0>, countEdge<1>, countEdge<2>, countEdge<3>,
                                                      countEdge<4>, countEdge<5>, countEdge<6>};
  running_ = false;
  int results[kSignals];
  // 1 is the library's success value. Starting from it keeps signals that are not ticked from
  // raising a failure message below.
  std::fill(std::begin(results), std::end(results), 1);
  for (int i = 0; i < kSignals; ++i) {
    if (!rows_[i].check->isChecked()) continue;
    // 0 selects software statistics and 1 hardware; the mode is set before the signal's callback
    // is registered.
    BoardLibrary::SetInfo(handle, kStatisticsMode, softwareMethod ? 0 : 1);
    if (i == kBoardSync2) continue;
    if (i == kBoardSync && coaxPress()) {
      // On this board the syncs are counted by their own counters, not by callbacks. Both are
      // written with 0 here, each for the polarity shown in its row.
      results[kBoardSync] = BoardLibrary::SetInfo(handle, boardSyncCounter(kBoardSync), 0);
      results[kBoardSync2] = BoardLibrary::SetInfo(handle, boardSyncCounter(kBoardSync2), 0);
      continue;
    }
    const unsigned event = eventOf(i);
    results[i] = BoardLibrary::RegisterCallback(handle, event, softwareMethod ? counters[i] : armInput, this);
    // The event number is kept as registered, so Stop need not work it out again from the polarity
    // box.
    if (results[i] == 1) registered_[i] = event;
  }
  for (int i = 0; i < kSignals; ++i) {
    if (results[i] == 1) {
      // One ticked signal that succeeded is enough to run. With inputs 1 and 2 ticked and only 2
      // failing, one message appears and input 1 is still counted.
      running_ = running_ || rows_[i].check->isChecked();
    } else {
      information(kSignalTable[i].failure);
    }
  }
  // The 50 ms tick refreshes the display; in software mode the counting itself happens in the
  // callbacks.
  if (running_) timer_->start(50);
  updateBoardControls();
}

void ZunSignalCheckDlg::slotPushButtonStop() {
  const VORN_BOARD_HANDLE handle = boardHandle();
  // Empty entries are skipped and used ones are reset, so a repeated Stop does not unregister an
  // event twice.
  for (auto& event : registered_) {
    if (event) BoardLibrary::UnRegisterCallback(handle, *event);
    event.reset();
  }
  running_ = false;
  timer_->stop();
  updateBoardControls();
  // The board is left in hardware statistics mode, whichever method was used.
  BoardLibrary::SetInfo(handle, kStatisticsMode, 1);
}

void ZunSignalCheckDlg::slotUpdateTriggerCount(int nType) {
  if (nType < 0 || nType >= kSignals) return;
  rows_[nType].count->setText(tr("Trigger Count: ") + QString::number(count(nType)));
}

void ZunSignalCheckDlg::slotTimerTimeOut() {
  const VORN_BOARD_HANDLE handle = boardHandle();
  if (software_->isChecked()) {
    for (int i = 0; i < kSignals; ++i)
      if (rows_[i].check->isChecked()) slotUpdateTriggerCount(i);
    return;
  }
  auto readInto = [&](int signal, unsigned id) {
    int value = 0;
    // After a failed read the last good value stays on display instead of dropping to 0.
    if (BoardLibrary::GetInfo(handle, id, &value) == 1) counts_[signal].store(static_cast<uint32_t>(value));
    slotUpdateTriggerCount(signal);
  };
  for (int i = 0; i < kBoardSync2; ++i) {
    if (!rows_[i].check->isChecked() || (i == kBoardSync && coaxPress())) continue;
    // Counter numbers follow the table order: index 0 reads 0x20000009 and index 6 reads
    // 0x2000000F.
    readInto(i, kEdgeCounterBase + static_cast<unsigned>(i) + 1);
  }
  // The two syncs of the CoaXPress board are read separately, from the same counters that Start
  // wrote with 0.
  if (!coaxPress()) return;
  for (int i : {kBoardSync, kBoardSync2})
    if (rows_[i].check->isChecked()) readInto(i, boardSyncCounter(i));
}

// Brings the controls in line with the current board and running_. It has to be called after
// either changes, as Start, Stop and showSignalCheck do.
void ZunSignalCheckDlg::updateBoardControls() {
  if (boardHandle() == VORN_INVALID_HANDLE) {
    start_->setEnabled(false);
    stop_->setEnabled(false);
  } else {
    start_->setEnabled(!running_);
    stop_->setEnabled(running_);
    for (Row& r : rows_) {
      // Signals, polarities and method are locked during a run, because the timer keeps reading
      // them to decide what to fetch.
      r.check->setEnabled(!running_);
      r.polarity->setEnabled(!running_);
    }
    software_->setEnabled(!running_);
    hardware_->setEnabled(!running_);
  }
  const Row& sync2 = rows_[kBoardSync2];
  if (coaxPress()) {
    software_->setEnabled(false);
    // The software method has no callback for this board's syncs, so hardware is forced; the radio
    // buttons exclude each other, which clears the software one.
    hardware_->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{sync2.check, sync2.polarityCaption, sync2.polarity, sync2.count})
      w->setVisible(true);
    rows_[kBoardSync].check->setText(tr("Board Sync1"));
  } else {
    software_->setEnabled(!running_);
    // The row is about to be hidden, and a tick left in it would still count as a selection in
    // Start.
    sync2.check->setChecked(false);
    for (QWidget* w : std::initializer_list<QWidget*>{sync2.check, sync2.polarityCaption, sync2.polarity, sync2.count})
      w->setVisible(false);
    rows_[kBoardSync].check->setText(tr("Board Sync"));
  }
}

void ZunSignalCheckDlg::slotCheckSelectAll() {
  const bool on = selectAll_->isChecked();
  // The second sync is ticked only where its row is shown, on a CoaXPress board.
  for (int i = 0; i < kSignals; ++i) rows_[i].check->setChecked(on && (i != kBoardSync2 || coaxPress()));
}

void ZunSignalCheckDlg::slotCheckSelectType() {
  // Eight boxes decide on a CoaXPress board and seven elsewhere; otherwise the hidden, unticked
  // second sync would keep Select All from ever being set.
  const int considered = coaxPress() ? kSignals : kBoardSync2;
  bool all = true;
  for (int i = 0; i < considered; ++i) all = all && rows_[i].check->isChecked();
  selectAll_->setChecked(all);
}

void ZunSignalCheckDlg::closeEvent(QCloseEvent* event) {
  // Closing ends the run, so the board does not go on calling into a window the user has
  // dismissed.
  if (running_) slotPushButtonStop();
  QBaseDialog::closeEvent(event);
}

void showSignalCheck(ZunSignalCheckDlg* dialog) {
  dialog->show();
  // A board may have been opened or closed since the dialog was built or last shown, so the
  // controls are refreshed on each showing.
  dialog->updateBoardControls();
}
