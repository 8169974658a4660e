// The command mode in which tests drive the program (--script): one command
// per line on standard input; answers are named lines on standard output
// ending with "ok". Prompts answer themselves and say what they showed.
#include <mfc/filedialog.h>
#include <mfc/script_input.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QSocketNotifier>
#include <QTest>
#include <QToolTip>
#include <QMouseEvent>
#include <QWheelEvent>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "ConfigurationSheet.h"
#include "GrabstudioApp.h"
#include "GrabstudioView.h"
#include "MainFrm.h"
#include "image_buffer.h"
#include "system_probe.h"

namespace grabstudio {

using namespace mfc;

namespace {

void Report(const char* what, CWnd* w) {
  CRect rc;
  w->GetWindowRect(&rc);
  std::printf("%s %d %d %d %d\n", what, int(rc.left), int(rc.top), rc.Width(), rc.Height());
}

// The visible window below `parent` whose control id is `id`.
CWnd* FindItem(CWnd* parent, int id) {
  for (CWnd* child = parent->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    if (!child->IsWindowVisible()) continue;
    if (child->GetDlgCtrlID() == id) return child;
    if (CWnd* found = FindItem(child, id)) return found;
  }
  return nullptr;
}

// How the script answers the program's prompts: message boxes with `answer`,
// file dialogs not opened by "dialog" with `path` (none when empty).
struct PromptAnswers {
  int answer = IDNO;
  std::string path;
};
PromptAnswers& Answers() {
  static PromptAnswers answers;
  return answers;
}

// A file dialog of a prompt (not of "dialog") says the name it suggests and
// takes the scripted path.
void StartScriptModeHooks() {
  CFileDialog::SetHook([](QFileDialog& dialog, CFileDialog&) {
    const QStringList suggested = dialog.selectedFiles();
    std::printf("suggested %s\n", suggested.isEmpty() ? "" : QFileInfo(suggested.front()).fileName().toStdString().c_str());
    std::fflush(stdout);
    if (Answers().path.empty()) return static_cast<int>(IDCANCEL);
    dialog.selectFile(QString::fromStdString(Answers().path));
    return static_cast<int>(IDOK);
  });
}

// The recorder's memory state as the script sets it: the machine's, except
// that the next reading after "memoryload <percent>" gives that load.
class ScriptedMemory : public SystemProbe {
 public:
  std::optional<MemoryStatus> Memory() const override {
    std::optional<MemoryStatus> status = SystemProbe::Memory();
    const int load = next.exchange(-1);
    if (status && load >= 0) status->loadPercent = static_cast<uint32_t>(load);
    return status;
  }
  mutable std::atomic<int> next{-1};
};

std::string OneLine(std::string s) {
  for (size_t at; (at = s.find('\n')) != std::string::npos;) s.replace(at, 1, "\\n");
  return s;
}

// Message boxes answer themselves with `Answers().answer` and say what they showed.
void AnswerMessageBoxes() {
  SetMessageBoxHandler([](const CString& text, const CString& caption, UINT) {
    std::printf("msgbox %s | %s\n", OneLine(std::string(caption)).c_str(), OneLine(std::string(text)).c_str());
    std::fflush(stdout);
    return Answers().answer;
  });
}

// where | toolbar | pane <i> | panes | item <control> | key <code> | popup | tooltip (text, tip window) | scroll | mouse <left|right|move> <x> <y> | wheel <delta> <x> <y> | command <id> | post <id> | modal | press <text> | button <text> |
// shown <id> [control] | frames | row <y> | view | messages | dialog <id> <path> | cmdline | quit |
// answer <code> [path] | answer box (shown for the user) | info <parameter> | modes | ruler | notice <message>... |
// text <id> <control> [text] | pick <id> <control> <index> | click <id> <control> | close <id> |
// title | fonts [id] | sheetpage | menufont | menu <text> | tip | display | system <SC_ code> | videolimit <bytes> | memoryload <percent> | busy <ms> |
// caption | menubar | autohide <id>
//
// The last four work on the window of tool command <id>, as its user does:
// the text of an edit, the entry of a list, a button, the caption's close
// button (which sends WM_CLOSE).
//
// "post" leaves the command to the message loop, so that a modal window it
// opens goes on answering the script: "modal" names that window, "press"
// clicks its button with that text.
void Run(const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  CGrabstudioDoc* doc = frame ? frame->Document() : nullptr;
  CGrabstudioView* view = frame ? frame->View() : nullptr;
  if (!frame) {
  } else if (verb == "where") {
    Report("frame", frame);
    if (view) Report("image", &view->ImageWindow());
    Report("messages", &frame->m_wndOutput.List());
  } else if (verb == "toolbar") {
    std::printf("toolbar");
    for (int i = 0; i < frame->m_wndToolBar.GetCount(); ++i)
      std::printf(" %u", frame->m_wndToolBar.GetItemID(i));
    // Where each button lies on the screen: left, top, width, height.
    std::printf("\nbuttons");
    for (int i = 0; i < frame->m_wndToolBar.GetCount(); ++i) {
      CRect rc;
      frame->m_wndToolBar.GetItemRect(i, &rc);
      frame->m_wndToolBar.ClientToScreen(&rc);
      std::printf(" %d %d %d %d", int(rc.left), int(rc.top), rc.Width(), rc.Height());
    }
    std::printf("\n");
  } else if (verb == "pane") {
    int index = 0;
    in >> index;
    std::printf("pane %s\n",
                OneLine(std::string(frame->m_wndStatusBar.GetPaneText(index))).c_str());
    std::printf("colour %u\n",
                static_cast<unsigned>(frame->m_wndStatusBar.GetPaneTextColor(index)));
    std::printf("enabled %d\n", frame->m_wndStatusBar.IsPaneEnabled(index) ? 1 : 0);
  } else if (verb == "panes") {
    // Where each status pane lies: left and right in screen pixels (0 0 when hidden).
    std::printf("panes");
    for (int i = 0; i < frame->m_wndStatusBar.GetCount(); ++i) {
      CRect rc;
      frame->m_wndStatusBar.GetItemRect(i, &rc);
      const bool shown = frame->m_wndStatusBar.GetPaneWidth(i) > kStatusPaneBorder && rc.Width() > 0;
      if (shown) frame->m_wndStatusBar.ClientToScreen(&rc);
      std::printf(" %d %d", shown ? int(rc.left) : 0, shown ? int(rc.right) : 0);
    }
    std::printf("\n");
  } else if (verb == "item") {
    // item <control>: where the control of the window holding the focus (a
    // modal dialog's, say) lies on the screen, and the text it shows.
    int id = 0;
    in >> id;
    CWnd* focus = CWnd::GetFocus();
    CWnd* top = focus ? focus->GetTopLevelParent() : nullptr;
    if (CWnd* item = top ? FindItem(top, id) : nullptr) {
      Report("item", item);
      CString text;
      item->GetWindowText(text);
      std::printf("shows %s\n", OneLine(std::string(text)).c_str());
      std::printf("checked %d\n", static_cast<int>(item->SendMessage(BM_GETCHECK)));
      LOGFONT lf{};
      CFont* font = item->GetFont();
      const bool known = font && font->GetLogFont(&lf);
      std::printf("font %d\nface %s\n", known ? std::abs(int(lf.lfHeight)) : 0, known ? lf.lfFaceName : "");
    }
  } else if (verb == "key") {
    // key <Qt key code>: a key press and release to the widget with the
    // keyboard focus (an open drop-down's list, say).
    int key = 0;
    in >> key;
    QWidget* target = QApplication::activePopupWidget();
    if (target && target->focusWidget()) target = target->focusWidget();
    if (!target) target = QApplication::focusWidget();
    if (target) QTest::keyClick(target, static_cast<Qt::Key>(key));
    std::printf("target %d\n", target ? 1 : 0);
  } else if (verb == "popup") {
    // The entries of the open drop-down list, as the user sees them, and the
    // screen point at the middle of each.
    std::string entries, points;
    if (QWidget* popup = QApplication::activePopupWidget())
      if (auto* list = popup->findChild<QAbstractItemView*>())
        for (int row = 0; row < list->model()->rowCount(); ++row) {
          const QModelIndex index = list->model()->index(row, 0);
          const QPoint at = list->viewport()->mapToGlobal(list->visualRect(index).center());
          entries += " [" + index.data().toString().toStdString() + "]";
          points += " " + std::to_string(at.x()) + " " + std::to_string(at.y());
        }
    std::printf("popup%s\nentries%s\n", entries.c_str(), points.c_str());
    // Where the popup on top lies on the screen (a menu draws its rows, it lists none).
    if (QWidget* popup = QApplication::activePopupWidget())
      std::printf("window %d %d %d %d\n", popup->x(), popup->y(), popup->width(), popup->height());
  } else if (verb == "command") {
    unsigned id = 0;
    in >> id;
    frame->SendMessage(WM_COMMAND, id, 0);
  } else if (verb == "post") {
    unsigned id = 0;
    in >> id;
    frame->PostMessage(WM_COMMAND, id, 0);
  } else if (verb == "modal") {
    QWidget* modal = QApplication::activeModalWidget();
    std::printf("modal %s\n", modal ? modal->windowTitle().toStdString().c_str() : "");
    if (modal) {
      const QRect r = modal->frameGeometry();
      std::printf("window %d %d %d %d\n", r.x(), r.y(), r.width(), r.height());
    }
  } else if (verb == "button") {
    // button <text>: the screen point at the middle of the modal window's button with that text.
    std::string text;
    std::getline(in >> std::ws, text);
    if (QWidget* modal = QApplication::activeModalWidget())
      for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text().remove('&').toStdString() == text) {
          const QPoint at = b->mapToGlobal(b->rect().center());
          std::printf("button %d %d\n", at.x(), at.y());
          break;
        }
  } else if (verb == "press") {
    std::string text;
    std::getline(in >> std::ws, text);
    bool pressed = false;
    if (QWidget* modal = QApplication::activeModalWidget())
      for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
        if (!pressed && b->isVisible() && b->text().toStdString() == text) {
          b->click();
          pressed = true;
        }
    std::printf("pressed %d\n", pressed ? 1 : 0);
  } else if (verb == "shown") {
    // shown <id>: the command's check mark and where the window it opened lies.
    unsigned id = 0;
    in >> id;
    auto it = ToolCommands().find(id);
    const bool checked = it != ToolCommands().end() && it->second.checked && it->second.checked(*frame);
    std::printf("checked %d\n", checked ? 1 : 0);
    CWnd* w = frame->ToolWindow(id);
    if (w && w->m_hWnd && w->IsWindowVisible()) {
      Report("window", w);
      // shown <id> <control>: where that control of the window lies.
      int control = 0;
      if (in >> control)
        if (CWnd* item = w->GetDlgItem(control)) Report("control", item);
    }
  } else if (verb == "autohide") {
    // autohide <id>: the docking pane's auto-hide state (auto-hidden, slid
    // out, shown), the screen rectangles of the pin button it shows and of its
    // tab, where its window lies while it is visible, and its docking markers.
    int id = 0;
    in >> id;
    for (CBasePane* p : frame->Panes()) {
      auto* pane = dynamic_cast<CDockablePane*>(p);
      if (!pane || pane->GetDlgCtrlID() != id) continue;
      std::printf("autohide %d %d %d\n", pane->IsAutoHideMode() ? 1 : 0, pane->IsSlidOut() ? 1 : 0,
                  pane->IsVisible() ? 1 : 0);
      for (const auto& [name, rc] : {std::pair{"pin", pane->GetPinButtonRect()}, std::pair{"tab", pane->GetAutoHideTabRect()}})
        if (!rc.IsRectEmpty()) std::printf("%s %d %d %d %d\n", name, int(rc.left), int(rc.top), rc.Width(), rc.Height());
      if (pane->IsWindowVisible()) Report("window", pane);
      // While its caption is dragged: each docking marker's side and screen rectangle.
      std::printf("markers");
      for (const auto& [markerSide, rc] : pane->GetDockingMarkers())
        std::printf(" %u %d %d %d %d", static_cast<unsigned>(markerSide), int(rc.left), int(rc.top), rc.Width(),
                    rc.Height());
      std::printf("\n");
    }
  } else if (verb == "frames" && doc) {
    std::printf("frames %d\n", doc->grab.framesGrabbed.load());
    std::printf("grabbing %d\n", doc->callbacksRegistered ? 1 : 0);
    std::printf("idle %d %d\n", doc->grabOnceIdle.load(), doc->stopIdle.load());
  } else if (verb == "row" && doc) {
    int y = 0;
    in >> y;
    std::lock_guard guard(doc->imageLock);
    const ImageBuffer* image = doc->rawImage;
    // Short lines of 32 samples each, all named "row".
    if (image && image->data && y >= 0 && y < image->height && image->bits == 8)
      for (int x = 0; x < image->width * image->channels; ++x) {
        if (x % 32 == 0) std::printf(x ? "\nrow" : "row");
        std::printf(" %d", image->data[static_cast<size_t>(y) * image->stride + x]);
      }
    std::printf("\n");
  } else if (verb == "view" && view) {
    // Image size, image rectangle (left, top), zoom x 1000, rectangle (right, bottom).
    const ImageViewState& v = view->ImageWindow().view;
    int W, H;
    view->ImageWindow().GetImageSize(W, H);
    std::printf("view %d %d %d %d %d %d %d\n", W, H, static_cast<int>(v.imageRect.left),
                static_cast<int>(v.imageRect.top), static_cast<int>(v.zoom * 1000),
                static_cast<int>(v.imageRect.right), static_cast<int>(v.imageRect.bottom));
  } else if (verb == "scroll" && view) {
    // The image window's client size and its bars: shown, maximum, position.
    CGrabstudioMainWnd& w = view->ImageWindow();
    const CRect c = w.Client();
    const DWORD style = w.GetStyle();
    int lo = 0, hmax = 0, vmax = 0;
    w.GetScrollRange(SB_HORZ, &lo, &hmax);
    w.GetScrollRange(SB_VERT, &lo, &vmax);
    std::printf("client %d %d\n", c.Width(), c.Height());
    std::printf("horz %d %d %d\n", (style & WS_HSCROLL) ? 1 : 0, hmax, w.GetScrollPos(SB_HORZ));
    std::printf("vert %d %d %d\n", (style & WS_VSCROLL) ? 1 : 0, vmax, w.GetScrollPos(SB_VERT));
  } else if (verb == "tip") {
    // The tooltip on the screen, if one is shown, and where.
    const bool shown = QToolTip::isVisible();
    std::printf("tip %s\n", shown ? QToolTip::text().toStdString().c_str() : "");
    for (QWidget* w : QApplication::topLevelWidgets())
      if (shown && w->isVisible() && w->inherits("QTipLabel"))
        std::printf("window %d %d %d %d\n", w->x(), w->y(), w->width(), w->height());
  } else if (verb == "sheetpage") {
    // The open configuration sheet's General page and its tab control, on the screen.
    CWnd* focus = CWnd::GetFocus();
    if (auto* sheet = dynamic_cast<CSheetConfigurationContainer*>(focus ? focus->GetTopLevelParent() : nullptr)) {
      Report("page", &sheet->general);
      Report("tab", sheet->GetTabControl());
    }
  } else if (verb == "tooltip" && view) {
    std::printf("tooltip %s\n", std::string(view->ImageWindow().ToolTipText()).c_str());
    // The image window's tip on the screen, if shown, and where.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowType() == Qt::ToolTip && !w->inherits("QTipLabel"))
        std::printf("tipwindow %d %d %d %d\n", w->x(), w->y(), w->width(), w->height());
  } else if (verb == "mouse" || verb == "wheel") {
    // mouse <left|right|move> <x> <y> | wheel <delta> <x> <y>: an input event
    // at a screen point, delivered as the window system delivers it.
    std::string what;
    int x = 0, y = 0;
    in >> what >> x >> y;
    const QPoint at(x, y);
    QWidget* target = QApplication::widgetAt(at);
    if (target) {
      const QPoint local = target->mapFromGlobal(at);
      target->activateWindow();
      if (verb == "wheel") {
        QWheelEvent wheel(local, at, QPoint(), QPoint(0, std::stoi(what)), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
      } else if (what == "move") {
        QMouseEvent move(QEvent::MouseMove, local, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
      } else {
        QTest::mouseClick(target, what == "right" ? Qt::RightButton : Qt::LeftButton, Qt::NoModifier, local);
      }
    }
    std::printf("target %d\n", target ? 1 : 0);
  } else if (verb == "messages") {
    COutputList& list = frame->m_wndOutput.List();
    std::string all;
    for (int i = 0; i < list.GetCount(); ++i) {
      CString text;
      list.GetText(i, text);
      all += (i ? " | " : "") + OneLine(std::string(text));
    }
    std::printf("log %s\n", all.c_str());
  } else if (verb == "dialog") {
    // dialog <command> <path>: the command's file dialog answers with the path.
    unsigned id = 0;
    std::string path;
    in >> id;
    std::getline(in >> std::ws, path);
    CFileDialog::SetHook([path](QFileDialog& dialog, CFileDialog&) {
      dialog.selectFile(QString::fromStdString(path));
      return IDOK;
    });
    frame->SendMessage(WM_COMMAND, id, 0);
    CFileDialog::SetHook(nullptr);
    StartScriptModeHooks();
  } else if (verb == "cmdline") {
    auto& app = *static_cast<CGrabstudioApp*>(AfxGetApp());
    std::printf("cmdline %d %s\n", app.commandLineFileDone() ? 1 : 0,
                app.commandLineFile().c_str());
  } else if (verb == "answer") {
    // answer box: the message boxes and file dialogs are shown for the user to answer.
    std::string code;
    in >> code;
    if (code == "box") {
      SetMessageBoxHandler(nullptr);
      CFileDialog::SetHook(nullptr);
    } else {
      Answers().answer = std::atoi(code.c_str());
      std::getline(in >> std::ws, Answers().path);
      AnswerMessageBoxes();
      StartScriptModeHooks();
    }
  } else if (verb == "info" && doc) {
    unsigned id = 0;
    in >> id;
    int value = 0;
    const int ok = VornGetInfo(doc->board, id, &value);
    std::printf("info %d %d\n", value, ok);
  } else if (verb == "modes" && doc) {
    std::printf("modes %d %d %d\n", doc->markerMode, doc->measureMode, doc->roiStatisticsMode);
  } else if (verb == "ruler") {
    // What the image window's rulers draw with.
    std::printf("ruler %d %d\n", static_cast<int>(frame->MeasurePixelSize() * 1000 + 0.5), frame->MeasureUnit());
  } else if (verb == "notice") {
    // notice <message>...: the workers' notices, handled one after the other.
    for (unsigned message = 0; in >> message;) frame->SendMessage(message, 0, 0);
  } else if (verb == "text" || verb == "pick" || verb == "click" || verb == "close") {
    unsigned id = 0;
    int control = 0;
    in >> id >> control;
    CWnd* window = frame->ToolWindow(id);
    CWnd* item = window && window->m_hWnd && verb != "close" ? window->GetDlgItem(control) : nullptr;
    if (verb == "close" && window && window->m_hWnd) {
      window->SendMessage(WM_CLOSE);
    } else if (verb == "click" && item) {
      window->SendMessage(WM_COMMAND, MAKEWPARAM(control, BN_CLICKED), reinterpret_cast<LPARAM>(item->m_hWnd));
    } else if (verb == "pick" && item) {
      int index = 0;
      in >> index;
      static_cast<CComboBox*>(item)->SetCurSel(index);
    } else if (verb == "text" && item) {
      std::string text;
      if (std::getline(in >> std::ws, text)) item->SetWindowText(text.c_str());
      CString now;
      item->GetWindowText(now);
      std::printf("text %s\n", std::string(now).c_str());
      std::printf("enabled %d\n", item->IsWindowEnabled() ? 1 : 0);
      // Where it lies, for a click, and whether the user sees it.
      Report("item", item);
      std::printf("visible %d\n", item->IsWindowVisible() ? 1 : 0);
    }
  } else if (verb == "title") {
    CString text;
    frame->GetWindowText(text);
    std::printf("title %s\n", std::string(text).c_str());
  } else if (verb == "fonts") {
    // The pixel height of each child window's font, in child order (0: none),
    // and the faces of those that hold no windows, each face once; with a
    // tool command id, of every window inside that tool's window.
    unsigned id = 0;
    in >> id;
    std::string heights, faces = "|";
    std::function<void(CWnd*, bool)> walk = [&](CWnd* parent, bool deep) {
      for (CWnd* child = parent->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        LOGFONT lf{};
        CFont* font = child->GetFont();
        const bool known = font && font->GetLogFont(&lf);
        heights += " " + std::to_string(known ? std::abs(int(lf.lfHeight)) : 0);
        const std::string face = std::string(known ? lf.lfFaceName : "") + "|";
        if (!child->GetWindow(GW_CHILD) && faces.find("|" + face) == std::string::npos) faces += face;
        if (deep) walk(child, true);
      }
    };
    if (CWnd* root = id ? frame->ToolWindow(id) : frame) walk(root, id != 0);
    std::printf("fonts%s\nfaces %s\n", heights.c_str(), faces.c_str());
  } else if (verb == "menufont") {
    // The pixel height the menu bars draw their titles with.
    std::printf("menufont");
    for (QWidget* w : QApplication::allWidgets())
      if (auto* bar = qobject_cast<QMenuBar*>(w)) std::printf(" %d", QFontInfo(bar->font()).pixelSize());
    std::printf("\n");
  } else if (verb == "menu") {
    // menu <text>: the screen point at the middle of the entry with that text
    // in the open menu, or in the menu bar when no menu is open.
    std::string text;
    std::getline(in >> std::ws, text);
    auto report = [&](QWidget* owner, QAction* action, const QRect& r) {
      const QPoint at = owner->mapToGlobal(r.center());
      const QPoint corner = owner->mapToGlobal(r.topLeft());
      std::printf("at %d %d\nrect %d %d %d %d\nchecked %d\nenabled %d\n", at.x(), at.y(), corner.x(), corner.y(),
                  r.width(), r.height(), action->isChecked() ? 1 : 0, action->isEnabled() ? 1 : 0);
    };
    auto named = [&](QAction* action) { return action->text().remove('&').section('\t', 0, 0).toStdString() == text; };
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* action : menu->actions())
        if (named(action)) report(menu, action, menu->actionGeometry(action));
    } else {
      for (QWidget* w : QApplication::allWidgets())
        if (auto* bar = qobject_cast<QMenuBar*>(w); bar && bar->isVisible())
          for (QAction* action : bar->actions())
            if (named(action)) report(bar, action, bar->actionGeometry(action));
    }
  } else if (verb == "display" && view) {
    std::printf("display %d\n", view->ImageWindow().view.displayFormat);
  } else if (verb == "system") {
    // What the caption's minimise, maximise and restore buttons send.
    unsigned command = 0;
    in >> command;
    frame->SendMessage(WM_SYSCOMMAND, command, 0);
  } else if (verb == "videolimit" && doc) {
    // The recorder's file size limit, so that a recording splits after a few frames.
    in >> doc->recorder.fileSizeLimit;
  } else if (verb == "memoryload" && doc) {
    // memoryload <percent>: the recorder's next memory reading (before a
    // recording starts: -1, the machine's own).
    static ScriptedMemory memory;
    int load = -1;
    in >> load;
    memory.next = load;
    if (doc->recorder.probe != &memory) doc->recorder.probe = &memory;
  } else if (verb == "busy") {
    // busy <ms>: the window thread does nothing else for a while (a slow
    // paint, say), so that a worker's synchronous notice waits for it.
    int ms = 0;
    in >> ms;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  } else if (verb == "menubar") {
    // The menu bar's pane style and whether popups force the menu focus.
    std::printf("menubar %u %d\n", static_cast<unsigned>(frame->m_wndMenuBar.GetPaneStyle()),
                CMFCPopupMenu::GetForceMenuFocus() ? 1 : 0);
  } else if (verb == "caption") {
    // The caption buttons on the screen (close, maximise, minimise), which
    // are hot, and whether the frame waits for its non-client leave notice.
    CRect window;
    frame->GetWindowRect(&window);
    std::printf("buttons");
    for (const CRect* rc : {&frame->m_rcCloseBtn, &frame->m_rcMaxBtn, &frame->m_rcMinBtn})
      std::printf(" %d %d %d %d", int(window.left + rc->left), int(window.top + rc->top), rc->Width(), rc->Height());
    std::printf("\nhot %d %d %d\ntracking %d\n", frame->m_bCloseHot ? 1 : 0, frame->m_bMaxHot ? 1 : 0,
                frame->m_bMinHot ? 1 : 0, frame->m_bTrackingNcLeave ? 1 : 0);
  } else if (verb == "quit") {
    frame->PostMessage(WM_CLOSE);
  }
  std::printf("ok\n");
  std::fflush(stdout);
}

void ReadCommands() {
  static mfc::ScriptInput input;
  if (!input.Fill()) {
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_CLOSE);
    return;
  }
  for (std::string line; input.Next(line);) Run(line);
}

}  // namespace

void StartScriptMode(CGrabstudioApp&) {
  AnswerMessageBoxes();
  StartScriptModeHooks();
  auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(input, &QSocketNotifier::activated, [] { ReadCommands(); });
}

}  // namespace grabstudio
