// The Advanced page of family 30 (camera type 1): white balance, the PRNU
// data mode with the factory and two user coefficient sets (the mode shows
// the set it uses), PRNU calibration and save, and the user sets.
#include "pages_family26_30.h"
#include "user_sets.h"

namespace sensorpanel {
namespace {

// The coefficient rows take 1015 to 1041 (edit, spin, Set each); the buttons follow them.
enum : UINT { IDC_WB = 1010, IDC_PRNU_CAL = 1045, IDC_PRNU_SAVE = 1046, kFactoryDefault = 1047, kLoadUser = 1048, kSaveUser = 1049 };
constexpr UINT kModeIds[] = {1011, 1012, 1013, 1014};
constexpr const char* kSets[] = {"MF", "MU", "MV"};  // factory, user 1, user 2

const PageTable& Table() {
  static const PageTable table = Wrapped([] {
    std::vector<Field> fields;
    std::vector<std::string> order;
    UINT id = 1001;
    for (const char* c : {"r", "g", "b"}) {
      const std::string key = std::string("WB") + c;
      fields.push_back(ReadFrom(EditRow(std::string(1, static_cast<char>(c[0] - 32)) + ":", {id, id + 1, id + 2}, key,
                                        {128, 896}),
                                ">" + key));
      order.push_back(">" + key);
      id += 3;
    }
    fields.push_back(ActionRow("White Balance", IDC_WB, "WB", 6000));
    fields.push_back(ReadFrom(RadioRow("Data Mode:", {"Original", "Factory", "User1", "User2"},
                                       {kModeIds[0], kModeIds[1], kModeIds[2], kModeIds[3]}, "C"),
                              ">C"));
    // The three sets share their rows: the data mode shows one of them.
    for (const char* c : {"r", "g", "b"})
      for (const char* set : {"MU", "MV", "MF"}) {
        const std::string key = std::string(set) + c;
        const UINT id = 1015 + static_cast<UINT>((set[1] == 'F' ? 0 : set[1] == 'U' ? 9 : 18) + (c[0] == 'r' ? 0 : c[0] == 'g' ? 3 : 6));
        // The red row names its set: "Factory_R:", "User1_R:", "User2_R:".
        const std::string setName = set[1] == 'F' ? "Factory_" : set[1] == 'U' ? "User1_" : "User2_";
        const std::string caption = (c[0] == 'r' ? setName : std::string()) + static_cast<char>(c[0] - 32) + ":";
        Field f = ReadFrom(EditRow(caption, {id, id + 1, id + 2}, key, {0, 1023}), ">" + key);
        fields.push_back(set[1] == 'F' ? f : Hidden(f));
        order.push_back(">" + key);
      }
    order.push_back(">C");
    fields.push_back(ActionRow("PRNU Calibration", IDC_PRNU_CAL, "W", 6000));
    fields.push_back(ActionRow("PRNU Data Save", IDC_PRNU_SAVE, "L", 6000));
    // The user sets of this camera ("z" the factory set, "l" user set 1, "w"
    // saves it) are the main dialog's, as its menu reaches them.
    fields.push_back(ButtonRow("Factory Default", kFactoryDefault, "z", 2000, 2000));
    fields.push_back(ButtonRow("Load", kLoadUser, "l", 2000, 2000));
    fields.push_back(ActionRow("Save", kSaveUser, "w", 4000));
    // The white balance, the flat-field sets and the user sets each in their box.
    std::vector<FieldGroup> groups = {{"White Balance", {"WBr", "WBg", "WBb", "WB"}},
                                      {"PRNU", {"C"}},
                                      {"Parameter Setting", {"z", "l", "w"}}};
    for (const char* c : {"r", "g", "b"})
      for (const char* set : {"MU", "MV", "MF"}) groups[1].members.push_back(std::string(set) + c);
    for (const char* key : {"W", "L"}) groups[1].members.push_back(key);
    return Grouped(PageTable{160, std::move(fields), std::move(order)}, std::move(groups));
  }());
  return table;
}

class CCam30AdvancedPage : public CTablePage {
 public:
  CCam30AdvancedPage() : CTablePage(Table(), "CCam30_AdvancedDlg") {}

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED && (id == kFactoryDefault || id == kLoadUser || id == kSaveUser)) {
      RestoreUnappliedEdit();
      if (auto* sets = dynamic_cast<IUserSetHost*>(PageHost()))
        id == kSaveUser ? sets->SaveUserSet(1) : sets->LoadUserSet(id == kLoadUser ? 1 : 0);
      return TRUE;
    }
    const BOOL handled = CTablePage::OnCommand(wParam, lParam);
    for (UINT id : kModeIds)
      if (LOWORD(wParam) == id) UpdateDataModeControls();
    return handled;
  }

 protected:
  void AfterRead() override { UpdateDataModeControls(); }
  void AfterSend(const Field& field, bool ok) override {
    // The camera's new white balance reaches every page through the listing.
    if (ok && field.key == "WB" && PageHost()) PageHost()->SendCommand("inf", 2000, 1);
  }

 private:
  void ShowSet(int set, bool show) {
    for (const char* c : {"r", "g", "b"}) {
      const int index = FieldIndex(std::string(kSets[set]) + c);
      std::vector<UINT> ids = FieldTable().fields[index].ids;
      ids.push_back(kFirstLabelId + static_cast<UINT>(index));  // with its label
      for (UINT id : ids)
        if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
  }
  int FieldIndex(const std::string& key) const {
    const auto& fields = FieldTable().fields;
    for (size_t i = 0; i < fields.size(); ++i)
      if (fields[i].key == key) return static_cast<int>(i);
    return 0;
  }
  // Original and Factory show the factory set (disabled for Original) and
  // no PRNU buttons; User1 and User2 show their set and enable both buttons.
  void UpdateDataModeControls() {
    const int mode = Shown(">C");
    if (mode < 0 || mode > 3) {
      for (int s = 0; s < 3; ++s) ShowSet(s, true);
      return;
    }
    const int shown = mode < 2 ? 0 : mode - 1;
    for (int s = 0; s < 3; ++s) ShowSet(s, s == shown);
    for (const char* c : {"r", "g", "b"}) EnableField(std::string("MF") + c, mode != 0);
    for (UINT id : {IDC_PRNU_CAL, IDC_PRNU_SAVE}) GetDlgItem(static_cast<int>(id))->EnableWindow(mode >= 2);
  }
};

}  // namespace

void RegisterCCam30_AdvancedDlg() {
  RegisterTablePage("CCam30_AdvancedDlg", Table(), [] { return std::make_unique<CCam30AdvancedPage>(); });
}

}  // namespace sensorpanel
