// The General page of family 30 (camera type 1, listed by "inf" with its
// keys after a '>'): gains and offsets per colour for odd and even pixels
// (older firmware lists them under short keys), exposure mode, line delay
// and data output.
#include "pages_family26_30.h"

namespace sensorpanel {
namespace {

struct Row {
  const char *caption, *key, *fallback;
  Range range;
};
// Gains, then offsets; odd pixels, then even.
constexpr Row kRows[] = {
    {"Red:", "grfo", ">gro", {170, 1023}}, {"Green:", "ggfo", ">ggo", {150, 1023}}, {"Blue:", "gbfo", ">gbo", {200, 1023}},
    {"Red:", "grfe", ">gre", {170, 1023}}, {"Green:", "ggfe", ">gge", {150, 1023}}, {"Blue:", "gbfe", ">gbe", {200, 1023}},
    {"Red:", "orfo", ">oro", {0, 12}},     {"Green:", "ogfo", ">ogo", {0, 12}},     {"Blue:", "obfo", ">obo", {0, 12}},
    {"Red:", "orfe", ">ore", {0, 12}},     {"Green:", "ogfe", ">oge", {0, 12}},     {"Blue:", "obfe", ">obe", {0, 12}},
};

const PageTable& Table() {
  static const PageTable table = [] {
    std::vector<Field> fields;
    std::vector<std::string> order;
    UINT id = 1001;
    for (size_t i = 0; i < std::size(kRows); ++i) {
      const Row& r = kRows[i];
      Field f = ReadFrom(EditRow(r.caption, {id, id + 1, id + 2}, r.key, r.range), std::string(">") + r.key);
      // The even pixels' edit stands beside the odd pixels' one of its colour.
      fields.push_back(i % 6 < 3 ? f : OnSameRow(f));
      order.push_back(std::string(">") + r.key);
      id += 3;
    }
    fields.push_back(ReadFrom(ComboRow("Exposure Mode:", {"Free Run", "External Pulse"}, 1040, "t"), ">t"));
    fields.push_back(ReadFrom(EditRow("Line Delay:", {1041, 1042, 1043}, "d", {-4, 4}), ">d"));
    fields.push_back(ReadFrom(ComboRow("Data Output:", {"Camera Data", "Test Pattern"}, 1044, "T"), ">T"));
    for (const char* key : {">t", ">d", ">T"}) order.push_back(key);
    // Per colour a row: the odd pixels' column, then the even pixels'.
    std::vector<FieldGroup> groups = {{"Gain", {}, {"Odd Pixels", "Even Pixels"}},
                                      {"Offset", {}, {"Odd Pixels", "Even Pixels"}},
                                      {"Parameter Setting", {"t", "d", "T"}}};
    for (size_t i = 0; i < std::size(kRows); ++i)
      if (i % 6 < 3)
        for (size_t column : {i, i + 3}) groups[i < 6 ? 0 : 1].members.push_back(kRows[column].key);
    PageTable table = Grouped(PageTable{159, std::move(fields), std::move(order)}, std::move(groups));
    // Both boxes' title and head lines and three rows each, and the three
    // settings below: fourteen rows, all in one column.
    table.rowsPerColumn = 14;
    return table;
  }();
  return table;
}

class CCam30GeneralPage : public CTablePage {
 public:
  CCam30GeneralPage() : CTablePage(Table(), "CCam30_GeneralDlg") {}

 protected:
  void AfterRead() override {
    ICameraPageHost* host = PageHost();
    int v;
    for (const Row& r : kRows)
      if (host && !host->GetParamInt((std::string(">") + r.key).c_str(), &v) && host->GetParamInt(r.fallback, &v))
        SetFieldValue(r.key, v);
  }
};

}  // namespace

void RegisterCCam30_GeneralDlg() {
  RegisterTablePage("CCam30_GeneralDlg", Table(), [] { return std::make_unique<CCam30GeneralPage>(); });
}

}  // namespace sensorpanel
