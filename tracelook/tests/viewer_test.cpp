// The viewer's windows in this process: start-up on the installation's logs,
// tailing through the engine, the list's cells, colours, copy and search, the
// settings and finder dialogs, and saving a log that Python reads back.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QTest>
#include <QScreen>
#include <QGuiApplication>
#include <QAbstractItemView>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "Dialogs.h"
#include "resource.h"
#include "saved_log.h"
#include "viewer_fixture.h"

namespace tracelook {
namespace {

using namespace mfc;

const std::string kLog =
    "[info] {12:00:01.000} <a.cpp:12> alpha started\n"
    "[warning] {12:00:02.000} <b.cpp:7> beta is slow\n"
    "[error] {12:00:03.000} <c.cpp:9> gamma failed\n"
    "[critical] {12:00:04.000} <d.cpp:-1> delta died\n"
    "a line without a location\n"
    "{12:00:05.000} <e.cpp:5> plain epsilon\n";

using ViewerTest = ViewerFixture;

TEST_F(ViewerTest, StartsOnTheLogFilesUpToTheFirstMissingNumber) {
  Write("Logs0.txt", kLog);
  Write("Logs2.txt", "[info] {1} <z.cpp:1> never read\n");
  Start();
  CString title;
  frame->GetWindowText(title);
  EXPECT_STREQ(title, "Tracelook");
  EXPECT_EQ(Messages(), (std::vector<std::string>{"alpha started", "beta is slow", "gamma failed", "delta died",
                                                  "plain epsilon"}));
  // Cells: level name, shown row number, time, message, source file, line
  // (an unsigned value).
  const std::vector<std::string> row3 = {"Fatal", "4", "12:00:04.000", "delta died", "d.cpp", "4294967295"};
  for (int c = 0; c < 6; ++c) EXPECT_EQ(Cell(3, c), row3[static_cast<size_t>(c)]) << c;
  EXPECT_EQ(Cell(4, 0), "All");
  EXPECT_EQ(List().GetHeaderCtrl()->GetItemCount(), 6);
  EXPECT_EQ(frame->Model().SkippedLines(), 1u);
  CDialogEx about(IDD_ABOUTBOX);
  ASSERT_TRUE(about.Create(IDD_ABOUTBOX, frame));
  about.GetWindowText(title);
  EXPECT_STREQ(title, "About Tracelook");
  // The icon control shows the program icon, not its number.
  int icons = 0;
  for (QLabel* label : about.GetClientWidget()->findChildren<QLabel*>()) {
    EXPECT_NE(label->text(), "128");
    icons += !label->pixmap(Qt::ReturnByValue).isNull();
  }
  EXPECT_EQ(icons, 1);
  about.DestroyWindow();
  struct Colour { int level; COLORREF text; };
  for (const Colour& c : {Colour{2, RGB(166, 125, 61)}, Colour{3, RGB(255, 127, 0)}, Colour{4, RGB(255, 0, 0)},
                          Colour{1, GetSysColor(COLOR_WINDOWTEXT)}})
    EXPECT_EQ(CTracelookView::RowColours(c.level).first, c.text) << c.level;

  // New only updates the view again: the records and the columns stay.
  frame->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
  EXPECT_EQ(Rows(), 5);
  EXPECT_EQ(List().GetHeaderCtrl()->GetItemCount(), 6);
  frame->GetWindowText(title);
  EXPECT_STREQ(title, "Tracelook");

  // Only Logs0.txt is tailed: what Logs2.txt gets never shows.
  Write("Logs2.txt", "[info] {2} <z.cpp:2> still never read\n", std::ios::app);
  Write("Logs0.txt", "[info] {12:00:06.000} <f.cpp:6> zeta arrived\n", std::ios::app);
  ASSERT_TRUE(PumpUntil([&] { return Rows() == 6; }));
  EXPECT_EQ(Cell(5, 3), "zeta arrived");
  PumpUntil([] { return false; }, std::chrono::milliseconds(150));
  EXPECT_EQ(Rows(), 6);
}

TEST_F(ViewerTest, MalformedLinesNeverLoseTheirNeighbours) {
  // Unfinished records, stray brackets, bytes that are no text, an overlong
  // line and a last line without its line feed, both at start and while tailing.
  const std::string bad = "[info] {12:00:01 <unclosed time\n"
                          "[error] >a.cpp:3< reversed brackets\n"
                          "[warning] {\x01\xff\xfe} <\x80:\x81> \xc3\x28 bytes\n"
                          "[info] <" + std::string(100000, 'x') + "> huge\n"
                          "[info] {t} <ok.cpp:1> neighbour\n";
  Write("Logs0.txt", bad + "[info] {t} <last.cpp:2> unfinished");
  Start();
  // The unclosed line has no source location: skipped and counted.
  ASSERT_EQ(Rows(), 5) << ::testing::PrintToString(Messages());
  EXPECT_EQ(frame->Model().SkippedLines(), 1u);
  EXPECT_EQ(Cell(0, 0), "Error");
  EXPECT_EQ(Cell(2, 3), "huge");
  EXPECT_EQ(Cell(3, 3), "neighbour");
  EXPECT_EQ(Cell(4, 3), "unfinished");
  for (int r = 0; r < Rows(); ++r)
    for (int c = 0; c < 6; ++c) (void)Cell(r, c);  // every cell can be shown
  Write("Logs0.txt", "\n" + bad + "[info] {t} <ok.cpp:9> after\n", std::ios::app);
  // Tailed, the overlong line is cut before its ">": counted, not shown.
  ASSERT_TRUE(PumpUntil([&] { return Rows() >= 9; })) << ::testing::PrintToString(Messages());
  PumpUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(Rows(), 9);
  EXPECT_EQ(Messages().back(), "after");
  EXPECT_EQ(Cell(7, 3), "neighbour");
  EXPECT_EQ(frame->Model().SkippedLines(), 3u);
}

TEST_F(ViewerTest, TailsWhatAnotherProcessAppendsAndStartsOverWhenTheFileShrinks) {
  fs::path log = Write("Logs0.txt", kLog);
  Start();
  ASSERT_EQ(Rows(), 5);
  std::string command = "for i in $(seq 1 300); do printf '[info] {%d} <w.cpp:%d> written %d\\n' $i $i $i >> '" +
                        log.string() + "'; done";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_TRUE(PumpUntil([&] { return Rows() == 305; })) << Rows();
  EXPECT_EQ(Cell(304, 3), "written 300");
  EXPECT_EQ(Cell(304, 1), "305");

  // Shorter now: every record goes, and the file is read again from its start.
  std::size_t clears = frame->Model().Clears();
  Write("Logs0.txt", "[error] {1} <n.cpp:1> new start\n");
  ASSERT_TRUE(PumpUntil([&] { return frame->Model().Clears() > clears; }));
  Write("Logs0.txt", "[info] {2} <n.cpp:2> and more\n", std::ios::app);
  const std::vector<std::string> now = {"new start", "and more"};
  ASSERT_TRUE(PumpUntil([&] { return Messages() == now; })) << ::testing::PrintToString(Messages());
  EXPECT_EQ(frame->Model().Records().size(), 2u);
}

TEST_F(ViewerTest, CopySelectAllClearAndAlwaysOnTop) {
  Write("Logs0.txt", kLog);
  Start();
  List().SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
  List().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  frame->SendMessage(WM_COMMAND, ID_EDIT_COPY_ROWS, 0);
  EXPECT_EQ(Clipboard(), "Warn\t2\t12:00:02.000\tbeta is slow\tb.cpp\t7\r\n"
                         "Fatal\t4\t12:00:04.000\tdelta died\td.cpp\t4294967295\r\n");
  view->DeselectAllRows();
  frame->SendMessage(WM_COMMAND, ID_EDIT_COPY_ROWS, 0);
  EXPECT_EQ(Clipboard(), "");
  // Ctrl+A and Ctrl+C in the list are the view's commands.
  auto* tree = List().GetClientWidget();
  for (int key : {Qt::Key_A, Qt::Key_C}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
    QApplication::sendEvent(tree, &press);
  }
  EXPECT_EQ(List().GetSelectedCount(), 5u);
  std::string copied = Clipboard();
  EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), 5);

  for (bool expected : {true, false}) {
    frame->SendMessage(WM_COMMAND, ID_OPTIONS_ALWAYS_ON_TOP, 0);
    EXPECT_EQ((frame->GetExStyle() & WS_EX_TOPMOST) != 0, expected);
    EXPECT_EQ(doc->Settings().alwaysOnTop, expected);
  }

  // The list's context menu: its commands go to the view.
  std::vector<UINT> offered;
  SetMenuTrackHook([&](CMenu* menu, CPoint, CWnd* owner) -> UINT {
    EXPECT_EQ(owner, view);
    for (UINT i = 0; i < static_cast<UINT>(menu->GetMenuItemCount()); ++i) offered.push_back(menu->GetMenuItemID(static_cast<int>(i)));
    return ID_EDIT_CLEAR_ALL;
  });
  auto* list = static_cast<QAbstractScrollArea*>(List().GetClientWidget());
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), list->viewport()->mapToGlobal(QPoint(20, 20)));
  QApplication::sendEvent(list->viewport(), &event);
  PumpMessages();
  SetMenuTrackHook(nullptr);
  EXPECT_EQ(offered, (std::vector<UINT>{ID_FILE_SAVE_ALL_MESSAGES, 0, ID_EDIT_COPY_ROWS, ID_EDIT_CLEAR_ALL, 0}));
  EXPECT_EQ(Rows(), 0);
  EXPECT_TRUE(frame->Model().Records().empty());
  // New lines start the relative clock again.
  EXPECT_LT(frame->Engine().Timer().Get(), 1.0);
}

// Keys as the window system delivers them: a click on a row, then the arrows
// and the accelerators, to the widget that has the focus.
TEST_F(ViewerTest, ListKeysMoveSelectAndCopy) {
  Write("Logs0.txt", kLog);
  Start();
  frame->ShowWindow(SW_SHOW);
  auto* list = static_cast<QAbstractItemView*>(List().GetClientWidget());
  QApplication::setActiveWindow(list->window());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(list->model()->index(1, 0)).center());
  PumpMessages();
  ASSERT_EQ(List().GetNextItem(-1, LVNI_SELECTED), 1);
  auto key = [&](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, static_cast<Qt::Key>(k), m);
    PumpMessages();
  };
  key(Qt::Key_Down);
  EXPECT_EQ(List().GetNextItem(-1, LVNI_SELECTED), 2);
  EXPECT_EQ(List().GetSelectedCount(), 1u);
  key(Qt::Key_Up);
  key(Qt::Key_Up);
  EXPECT_EQ(List().GetNextItem(-1, LVNI_SELECTED), 0);
  key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Clipboard(), "Info\t1\t12:00:01.000\talpha started\ta.cpp\t12\r\n");
  key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(List().GetSelectedCount(), 5u);
  key(Qt::Key_Insert, Qt::ControlModifier);
  const std::string copied = Clipboard();
  EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), 5);
  // Ctrl+O is the framework's Open: a file of the document's type is chosen,
  // nothing is read from it, and the view shows the same records again.
  const fs::path saved = Write("opened.qzlog", "anything\n");
  QStringList filters;
  mfc::CFileDialog::SetHook([&](QFileDialog& dialog, mfc::CFileDialog&) {
    filters = dialog.nameFilters();
    dialog.selectFile(QString::fromStdString(saved.string()));
    return mfc::IDOK;
  });
  key(Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(filters.value(0).toStdString(), "Tracelook Files (*.qzlog)");
  EXPECT_EQ(Rows(), 5);
  EXPECT_EQ(Cell(0, 3), "alpha started");
}

// A million shown rows number themselves with seven digits: the Index column
// widens to show them whole.
TEST_F(ViewerTest, IndexColumnWidensForSevenDigits) {
  Write("Logs0.txt", kLog);
  Start();
  auto* list = static_cast<QAbstractItemView*>(List().GetClientWidget());
  ASSERT_EQ(List().GetColumnWidth(1), 60);
  LogRecord r;
  r.level = 1;
  for (int i = Rows(); i < 1000000; ++i) frame->Model().AddRecord(r);
  view->AppendRecordRow();
  view->UpdateRowCount();
  ASSERT_EQ(Rows(), 1000000);
  EXPECT_EQ(Cell(999999, 1), "1000000");
  EXPECT_GE(List().GetColumnWidth(1), list->fontMetrics().horizontalAdvance("1000000") + 8);
}

// The frame is sized as a user sizes it: its maximise button fills the work
// area and restores the size again, as a double click on its caption does.
TEST_F(ViewerTest, FrameMaximisesAndRestores) {
  Write("Logs0.txt", kLog);
  Start();
  frame->ShowWindow(SW_SHOW);
  QWidget* window = List().GetClientWidget()->window();
  CRect before;
  frame->GetWindowRect(&before);
  // The caption row, searched for the maximise button from the right.
  const int y = 12;
  int x = -1;
  for (int i = before.Width() - 1; i > 0 && x < 0; --i)
    if (frame->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(before.left + i, before.top + y)) == HTMAXBUTTON) x = i - 4;
  ASSERT_GT(x, 0) << "no maximise button";
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
  PumpMessages();
  CRect zoomed;
  frame->GetWindowRect(&zoomed);
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(zoomed.Width(), work.width());
  EXPECT_EQ(zoomed.Height(), work.height());
  QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(zoomed.Width() / 2, y));
  PumpMessages();
  CRect restored;
  frame->GetWindowRect(&restored);
  EXPECT_EQ(restored, before);
  // Its right edge sizes it.
  EXPECT_EQ(frame->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(before.right - 1, before.top + before.Height() / 2)), HTRIGHT);
}

TEST_F(ViewerTest, FinderSearchesForwardAndBackwardWithWrapAround) {
  Write("Logs0.txt", kLog + "[info] {7} <g.cpp:7> Alpha again\n");
  Start();
  CDlgFinder& finder = frame->Finder();
  EXPECT_FALSE(finder.IsWindowVisible());
  frame->SendMessage(WM_COMMAND, ID_EDIT_FIND, 0);
  EXPECT_TRUE(finder.IsWindowVisible());
  auto click = [&](UINT id) { finder.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); };

  // Next with an empty text does nothing; Previous searches and finds nothing.
  click(IDC_SEARCH_NEXT);
  click(IDC_SEARCH_PREVIOUS);
  EXPECT_EQ(Focused(), -1);
  // Without a focused row the search begins after row 0 and tests row 0 last.
  finder.SetDlgItemText(IDC_SEARCH_TEXT, "ALPHA");
  click(IDC_SEARCH_NEXT);
  EXPECT_EQ(Focused(), 5);
  click(IDC_SEARCH_NEXT);
  EXPECT_EQ(Focused(), 0);
  click(IDC_SEARCH_PREVIOUS);
  EXPECT_EQ(Focused(), 5);
  EXPECT_EQ(List().GetNextItem(-1, LVNI_SELECTED), 5);
  // Enter is Next and leaves the dialog open; text found nowhere changes nothing.
  finder.SetDlgItemText(IDC_SEARCH_TEXT, "gamma");
  finder.SendMessage(WM_COMMAND, IDOK, 0);
  EXPECT_EQ(Focused(), 2);
  EXPECT_TRUE(finder.IsWindowVisible());
  finder.SetDlgItemText(IDC_SEARCH_TEXT, "nowhere");
  click(IDC_SEARCH_NEXT);
  EXPECT_EQ(Focused(), 2);
  EXPECT_EQ(List().GetSelectedCount(), 1u);
  // Escape hides it; it keeps its text.
  finder.SendMessage(WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(finder.IsWindowVisible());
  EXPECT_EQ(GetDlgItemTextString(finder, IDC_SEARCH_TEXT), L"nowhere");
  EXPECT_EQ(GetWindowTextString(*finder.GetDlgItem(IDC_SEARCH_TEXT)), L"nowhere");
  // The failed call is named in the error and its text.
  const struct {
    const char* call;
    std::function<void()> run;
  } failures[] = {
      {"GetDlgItem", [&] { GetDlgItemTextString(finder, 4711); }},
      {"GetWindowText", [] { GetWindowTextString(CWnd()); }},
  };
  for (const auto& f : failures) {
    try {
      f.run();
      ADD_FAILURE() << f.call << " did not raise";
    } catch (const Win32Error& e) {
      EXPECT_EQ(e.Call(), f.call);
      EXPECT_EQ(std::string(e.what()).rfind(std::string(f.call) + ": ", 0), 0u) << e.what();
    }
  }
}

// Text typed into the finder that is not ASCII is found as typed.
TEST_F(ViewerTest, FinderFindsTypedTextBeyondAscii) {
  Write("Logs0.txt", kLog + "[info] {7} <g.cpp:7> Temperatur überhöht: 温度过高\n");
  Start();
  frame->SendMessage(WM_COMMAND, ID_EDIT_FIND, 0);
  CDlgFinder& finder = frame->Finder();
  QWidget* edit = finder.GetDlgItem(IDC_SEARCH_TEXT)->GetClientWidget();
  QWidget* next = finder.GetDlgItem(IDC_SEARCH_NEXT)->GetClientWidget();
  ASSERT_TRUE(edit && next);
  for (const char* text : {"überhöht", "温度过高"}) {
    view->DeselectAllRows();
    List().SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
    QApplication::setActiveWindow(edit->window());
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // One key event per character, carrying its text (as an input method
    // delivers characters that have no key of their own).
    for (QChar c : QString::fromUtf8(text)) QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::mouseClick(next, Qt::LeftButton);
    PumpMessages();
    EXPECT_EQ(GetDlgItemTextString(finder, IDC_SEARCH_TEXT), ToWide(text));
    EXPECT_EQ(Focused(), 5) << text;
  }
}

// The settings dialog made modeless, so that the test can work it.
struct SettingsDialog {
  ViewerGUISetting dialog;
  explicit SettingsDialog(CWnd* frame) : dialog(frame) { EXPECT_TRUE(dialog.Create(IDD_VIEWER_GUI_SETTINGS, frame)); }
  ~SettingsDialog() { dialog.DestroyWindow(); }
  void Click(UINT id) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  void Add(UINT edit, UINT button, const char* text) {
    dialog.SetDlgItemText(static_cast<int>(edit), text);
    Click(button);
  }
  std::vector<std::string> Lines(UINT id) {
    auto* box = static_cast<CListBox*>(dialog.GetDlgItem(static_cast<int>(id)));
    std::vector<std::string> out;
    for (int i = 0; i < box->GetCount(); ++i) {
      CString s;
      box->GetText(i, s);
      out.emplace_back(s.GetString());
    }
    return out;
  }
  void Select(UINT id, int line) {
    static_cast<CListBox*>(dialog.GetDlgItem(static_cast<int>(id)))->SetCurSel(line);
    CWnd* box = dialog.GetDlgItem(static_cast<int>(id));
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(box->m_hWnd));
  }
  bool Enabled(UINT id) { return dialog.GetDlgItem(static_cast<int>(id))->IsWindowEnabled(); }
};

TEST_F(ViewerTest, SettingsDialogEditsACopyOfTheDocumentsSettings) {
  Write("Logs0.txt", kLog);
  Start();
  ViewerSettings start;
  start.excludeList = {L"b.exe", L"A.exe"};
  doc->SetSettings(start);
  {
    SettingsDialog s(frame);
    EXPECT_EQ(s.Lines(IDC_EXCLUDE_LIST), (std::vector<std::string>{"A.exe", "b.exe"}));
    for (UINT id : {IDC_EXCLUDE_ADD, IDC_INCLUDE_ADD, IDC_EXCLUDE_REMOVE, IDC_INCLUDE_REMOVE})
      EXPECT_FALSE(s.Enabled(id)) << id;
    s.dialog.SetDlgItemText(IDC_EXCLUDE_EDIT, "x");
    EXPECT_TRUE(s.Enabled(IDC_EXCLUDE_ADD));
    s.dialog.SetDlgItemText(IDC_EXCLUDE_EDIT, "");
    EXPECT_FALSE(s.Enabled(IDC_EXCLUDE_ADD));
    // Case counts; a text already there is refused; new ones go last.
    s.Add(IDC_EXCLUDE_EDIT, IDC_EXCLUDE_ADD, "a.exe");
    s.Add(IDC_EXCLUDE_EDIT, IDC_EXCLUDE_ADD, "b.exe");
    EXPECT_EQ(boxes, (std::vector<std::string>{" | The file name \"b.exe\" is already present in this list."}));
    EXPECT_EQ(s.Lines(IDC_EXCLUDE_LIST), (std::vector<std::string>{"A.exe", "b.exe", "a.exe"}));
    CString edit;
    s.dialog.GetDlgItemText(IDC_EXCLUDE_EDIT, edit);
    EXPECT_TRUE(edit.IsEmpty());
    s.Select(IDC_EXCLUDE_LIST, 1);
    EXPECT_TRUE(s.Enabled(IDC_EXCLUDE_REMOVE));
    s.Click(IDC_EXCLUDE_REMOVE);
    EXPECT_EQ(s.Lines(IDC_EXCLUDE_LIST), (std::vector<std::string>{"A.exe", "a.exe"}));
    s.dialog.CheckDlgButton(IDC_SHOW_WARNINGS, BST_UNCHECKED);
    s.Click(IDC_SHOW_WARNINGS);
    EXPECT_FALSE(s.dialog.Settings().showWarning);
    // Restore refills from the document.
    s.Click(IDC_RESTORE_DEFAULTS);
    EXPECT_EQ(s.dialog.IsDlgButtonChecked(IDC_SHOW_WARNINGS), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(s.Lines(IDC_EXCLUDE_LIST), (std::vector<std::string>{"A.exe", "b.exe"}));
    EXPECT_FALSE(s.Enabled(IDC_EXCLUDE_REMOVE));
    s.Select(IDC_EXCLUDE_LIST, 0);
    s.Click(IDC_EXCLUDE_REMOVE);
    s.Click(IDCANCEL);
  }
  EXPECT_EQ(doc->Settings().excludeList, start.excludeList);  // Cancel left it
  {
    SettingsDialog s(frame);
    s.Add(IDC_INCLUDE_EDIT, IDC_INCLUDE_ADD, "ta");
    s.dialog.CheckDlgButton(IDC_SHOW_ERRORS, BST_UNCHECKED);
    s.Click(IDC_SHOW_ERRORS);
    s.Click(IDOK);
  }
  EXPECT_EQ(doc->Settings().includeList, (std::set<std::wstring>{L"ta"}));
  EXPECT_FALSE(doc->Settings().showErrors);
}

TEST_F(ViewerTest, ConfirmedSettingsRefilterAndKeepTheFocusNearby) {
  Write("Logs0.txt", kLog);
  Start();
  view->CenterOnRow(2, false);  // "gamma failed", an error
  ASSERT_EQ(Focused(), 2);
  // The frame's command runs the dialog modally; here a timer works it.
  QTimer::singleShot(0, [] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    for (QLineEdit* edit : modal->findChildren<QLineEdit*>()) {
      edit->setText("delta");  // the exclude edit comes first
      break;
    }
    for (QAbstractButton* b : modal->findChildren<QAbstractButton*>()) {
      if (b->text() == "Add File") {
        b->click();
        break;
      }
    }
    for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
      if (b->text() == "Errors") b->click();
    for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
      if (b->text() == "OK") b->click();
  });
  // The refilter shows the wait cursor and gives back the one it found.
  const HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
  SetCursor(hand);
  frame->SendMessage(WM_COMMAND, ID_OPTIONS_VIEWER_GUI_SETTINGS, 0);
  EXPECT_EQ(SetCursor(LoadCursor(nullptr, IDC_ARROW)), hand);
  EXPECT_EQ(doc->Settings().excludeList, (std::set<std::wstring>{L"delta"}));
  EXPECT_FALSE(doc->Settings().showErrors);
  // Errors and "delta" are hidden; the focus went to the record before.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"alpha started", "beta is slow", "plain epsilon"}));
  EXPECT_EQ(Focused(), 1);
  EXPECT_EQ(Cell(2, 1), "3");
  // Records that arrive later are filtered as well.
  Write("Logs0.txt", "[error] {8} <h.cpp:8> hidden error\n[info] {9} <h.cpp:9> shown info\n", std::ios::app);
  ASSERT_TRUE(PumpUntil([&] { return Rows() == 4; }));
  EXPECT_EQ(Cell(3, 3), "shown info");
}

TEST_F(ViewerTest, SavedLogHoldsEachRecordsOwnMessageAsPythonReadsIt) {
  Write("Logs0.txt", kLog);
  Start();
  // Hidden records are saved too.
  ViewerSettings hide;
  hide.showInfos = false;
  doc->SetSettings(hide);
  view->RefilterRows();
  ASSERT_EQ(Rows(), 4);
  fs::path saved = temp.path / "all.qzlog";
  FileDialogHook(saved);
  frame->SendMessage(WM_COMMAND, ID_FILE_SAVE_ALL_MESSAGES, 0);
  ASSERT_TRUE(fs::exists(saved));
  std::string checked = Output("python3 '" + std::string(std::getenv("VORN_SOURCE_DIR")) +
                               "/tracelook/tests/qzlog_check.py' '" + saved.string() + "' 2>&1");
  // Each record's own message.
  EXPECT_EQ(checked,
            "rows 5\n"
            "level 1 message alpha started\n"
            "level 2 message beta is slow\n"
            "level 3 message gamma failed\n"
            "level 4 message delta died\n"
            "level 0 message plain epsilon\n");

  // An empty list saves the identification record alone; an unwritable path
  // is reported.
  frame->ClearAll();
  EXPECT_TRUE(frame->SaveAllMessages(saved.wstring()));
  EXPECT_EQ(Output("python3 '" + std::string(std::getenv("VORN_SOURCE_DIR")) + "/tracelook/tests/qzlog_check.py' '" +
                   saved.string() + "'"),
            "rows 0\n");
  FileDialogHook(temp.path / "missing" / "x.qzlog");
  frame->SendMessage(WM_COMMAND, ID_FILE_SAVE_ALL_MESSAGES, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Fail to save messages"), std::string::npos);
}

TEST_F(ViewerTest, ConfigurationCommandsLoadAndSaveTheSettingsFile) {
  Write("Logs0.txt", kLog);
  Start();
  fs::path ini = temp.path / "conf.ini";
  std::ofstream(ini, std::ios::binary) << "ShowInfos =false\r\nExcludeList =b.exe\r\nIncludeList =a\r\n";
  FileDialogHook(ini);
  frame->SendMessage(WM_COMMAND, ID_FILE_LOAD_CONFIGURATION, 0);
  EXPECT_FALSE(doc->Settings().showInfos);
  EXPECT_EQ(doc->Settings().excludeList, (std::set<std::wstring>{L"b.exe"}));
  // The rows follow at once: no info record, only messages holding "a".
  EXPECT_EQ(Messages(), (std::vector<std::string>{"beta is slow", "gamma failed", "delta died", "plain epsilon"}));
  fs::path out = temp.path / "out.ini";
  FileDialogHook(out);
  frame->SendMessage(WM_COMMAND, ID_FILE_SAVE_CONFIGURATION_AS, 0);
  std::ifstream in(out, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "ShowErrors =true\r\nShowFatals =true\r\nShowWarning =true\r\nShowInfos =false\r\n"
            "AlwaysOnTop =false\r\nIncludeList =a\r\nExcludeList =b.exe\r\n");
  doc->SaveViewerSettings(std::wstring(L"/no/such/folder/x.ini"));
  // A file that opens but cannot take what is written to it fails as well.
  doc->SaveViewerSettings(std::wstring(L"/dev/full"));
  EXPECT_EQ(boxes, (std::vector<std::string>{"Tracelook | Fail to save ini path</no/such/folder/x.ini>.\n",
                                             "Tracelook | Fail to save ini path</dev/full>.\n"}));
}

}  // namespace
}  // namespace tracelook

namespace tracelook {
namespace {

TEST(DebugStream, SendsWholeLinesAndTheRestOnlyWhenFlushed) {
  dbgstream stream;
  ::testing::internal::CaptureStderr();
  stream << "abc\n";
  stream << "def";
  std::string lines = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(lines, "abc\n");
  ::testing::internal::CaptureStderr();
  stream.flush();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "def");
  EXPECT_EQ(stream.tellp(), std::streampos(-1));
}

}  // namespace
}  // namespace tracelook
