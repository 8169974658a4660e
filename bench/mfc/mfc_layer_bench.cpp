// The window layer against Qt alone: a dialog of 200 controls from a text
// template against the same 200 Qt widgets made directly, and an owner-data
// list of 1,000,000 rows filled and shown against a Qt tree view over a
// model of the same count.
#include <benchmark/benchmark.h>
#include <mfc/mfc.h>

#include <QAbstractTableModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace mfc;

namespace {

constexpr int kControls = 200;
constexpr int kRows = 1000000;

// 200 controls: rows of a label, an edit, a combo box and a check box.
std::string Template() {
  std::string t =
      "900 DIALOGEX 0, 0, 600, 700\nSTYLE WS_POPUP | DS_SETFONT\nFONT 8, \"MS Shell Dlg\"\nBEGIN\n";
  for (int i = 0; i < kControls / 4; ++i) {
    int y = 5 + i * 13, id = 1000 + i * 4;
    t += "    LTEXT \"Parameter " + std::to_string(i) + "\", -1, 5, " + std::to_string(y) +
         ", 60, 8\n";
    t += "    EDITTEXT " + std::to_string(id + 1) + ", 70, " + std::to_string(y) +
         ", 60, 12, ES_AUTOHSCROLL\n";
    t += "    COMBOBOX " + std::to_string(id + 2) + ", 140, " + std::to_string(y) +
         ", 60, 50, CBS_DROPDOWNLIST | WS_TABSTOP\n";
    t += "    AUTOCHECKBOX \"On\", " + std::to_string(id + 3) + ", 210, " + std::to_string(y) +
         ", 40, 10\n";
  }
  return t + "END\n";
}

void Setup() {
  static bool done = [] {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    EnsureApplication();
    LoadDialogTemplates(Template());
    return true;
  }();
  (void)done;
}

void BM_TemplateDialog200(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    CDialog dlg(900);
    if (!dlg.Create(900)) state.SkipWithError("create failed");
    benchmark::DoNotOptimize(dlg.GetDlgItem(1000 + kControls - 1));
    dlg.DestroyWindow();
    // The widgets' deferred deletion: outside a running event loop only an
    // explicit request sends it; without it every dialog's widgets would
    // stay, and the heap and the posted-event list grow with the iterations.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
BENCHMARK(BM_TemplateDialog200)->Unit(benchmark::kMillisecond);

void BM_QtWidgets200(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    auto* top = new QWidget;
    for (int i = 0; i < kControls / 4; ++i) {
      int y = 8 + i * 20;
      (new QLabel(QString("Parameter %1").arg(i), top))->setGeometry(8, y, 90, 13);
      (new QLineEdit(top))->setGeometry(105, y, 90, 20);
      (new QComboBox(top))->setGeometry(210, y, 90, 20);
      (new QPushButton("On", top))->setGeometry(315, y, 60, 16);
    }
    benchmark::DoNotOptimize(top);
    delete top;
  }
}
BENCHMARK(BM_QtWidgets200)->Unit(benchmark::kMillisecond);

struct OwnerList : CDialog {
  OwnerList() : CDialog(901) {}
  CListCtrl m_list;
  void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 10, m_list); }
  afx_msg void OnGetDispInfo(NMHDR* nm, LRESULT*) {
    auto* di = reinterpret_cast<NMLVDISPINFO*>(nm);
    std::snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "%d",
                  di->item.iItem * (di->item.iSubItem + 1));
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(OwnerList, CDialog)
  ON_NOTIFY(LVN_GETDISPINFO, 10, OnGetDispInfo)
END_MESSAGE_MAP()

// Fill: the count, then the first page drawn.
void BM_OwnerDataList1M(benchmark::State& state) {
  Setup();
  static bool loaded = LoadDialogTemplates(
      "901 DIALOGEX 0, 0, 300, 300\nSTYLE WS_POPUP\nBEGIN\n"
      "    CONTROL \"\", 10, \"SysListView32\", LVS_REPORT | LVS_OWNERDATA, 0, 0, 300, 300\nEND\n");
  (void)loaded;
  OwnerList dlg;
  dlg.Create(901);
  dlg.m_list.InsertColumn(0, "A", LVCFMT_LEFT, 80);
  dlg.m_list.InsertColumn(1, "B", LVCFMT_LEFT, 80);
  for (auto _ : state) {
    dlg.m_list.SetItemCount(0);
    dlg.m_list.SetItemCount(kRows);
    benchmark::DoNotOptimize(dlg.m_list.GetClientWidget()->grab());
  }
}
BENCHMARK(BM_OwnerDataList1M)->Unit(benchmark::kMillisecond);

class CountModel : public QAbstractTableModel {
 public:
  int rows = 0;
  int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : rows; }
  int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 2; }
  QVariant data(const QModelIndex& i, int role) const override {
    return role == Qt::DisplayRole ? QVariant(QString::number(i.row() * (i.column() + 1)))
                                   : QVariant();
  }
  void Set(int n) {
    beginResetModel();
    rows = n;
    endResetModel();
  }
};

void BM_QtTreeView1M(benchmark::State& state) {
  Setup();
  QTreeView view;
  CountModel model;
  view.setModel(&model);
  view.setRootIsDecorated(false);
  view.setUniformRowHeights(true);
  view.resize(450, 450);
  for (auto _ : state) {
    model.Set(0);
    model.Set(kRows);
    benchmark::DoNotOptimize(view.grab());
  }
}
BENCHMARK(BM_QtTreeView1M)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
