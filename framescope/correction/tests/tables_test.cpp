// The table list model's texts, titles and order, and the CSV point file.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <fstream>

#include "PointFile.h"
#include "ZunDataStatusModel.h"
#include "ZunFrameGrabber.h"

namespace {

// Column 0 counts rows from 1, and the last column turns the status into text: 0 is empty, 1 is
// Success and 5 reads Failure. The model has four rows but three records, so a valid row may still
// have no data.
TEST(DataStatusModel, CellTexts) {
  ZunDataStatusModel model(0, 4, 4);
  model.setRecords({{3, 4, 0}, {5, 6, 1}, {7, 8, 5}});
  struct Case {
    int row, column;
    const char* text;
  } cases[] = {
      {0, 0, "1"},       {0, 1, "3"},       {0, 2, "4"}, {0, 3, ""},
      {1, 3, "Success"}, {2, 3, "Failure"}, {2, 0, "3"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(model.data(model.index(c.row, c.column)).toString(), c.text);
  // A fourth row beyond the records: an empty cell.
  EXPECT_FALSE(model.data(model.index(3, 1)).isValid());
  EXPECT_FALSE(model.index(4, 0).isValid());
  EXPECT_FALSE(model.data(model.index(0, 1), Qt::EditRole).isValid());
  EXPECT_TRUE(model.hasChildren());
  EXPECT_FALSE(model.hasChildren(model.index(0, 0)));
  EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsDragEnabled);
  EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags);
}

TEST(DataStatusModel, TitlesFollowTheLanguage) {
  ZunDataStatusModel defects(0, 0, 4), flat(1, 0, 3);
  struct Case {
    int language, section;
    const ZunDataStatusModel* model;
    const char* text;
  } cases[] = {
      {1, 1, &defects, "Column"}, {1, 2, &defects, "Row"}, {0, 1, &defects, "行"},
      {0, 0, &defects, "ID"},     {1, 1, &flat, "Index"},  {0, 2, &flat, "数据"},
  };
  for (const Case& c : cases) {
    // The titles are looked up on each headerData call from this global, so existing models switch
    // language without being rebuilt.
    LanguageType = c.language;
    EXPECT_EQ(c.model->headerData(c.section, Qt::Horizontal).toString(), QString::fromUtf8(c.text));
  }
  // The global outlives this test and the last case left it at 0, so it is set to 1 for what
  // follows.
  LanguageType = 1;
  EXPECT_FALSE(defects.headerData(0, Qt::Vertical).isValid());
  EXPECT_FALSE(flat.headerData(3, Qt::Horizontal).isValid());
}

// Column 1 sorts by the first value and then by the second, and descending order reverses both
// keys: {2, 5} comes before {2, 3}. Column 2 sorts by the second value.
TEST(DataStatusModel, SortingByEitherColumn) {
  ZunDataStatusModel model(1, 0, 3);
  const std::vector<DataRecord> records = {{2, 5, 0}, {1, 9, 0}, {2, 3, 0}, {1, 9, 0}};
  struct Case {
    int column;
    bool ascending;
    std::vector<std::pair<int, int>> order;
  } cases[] = {
      {1, true, {{1, 9}, {1, 9}, {2, 3}, {2, 5}}},
      {1, false, {{2, 5}, {2, 3}, {1, 9}, {1, 9}}},
      {2, true, {{2, 3}, {2, 5}, {1, 9}, {1, 9}}},
      {0, true, {{2, 5}, {1, 9}, {2, 3}, {1, 9}}},  // no order: unchanged
  };
  for (const Case& c : cases) {
    // Sorting reorders the stored records in place, so the starting order is restored for each
    // case.
    model.setRecords(records);
    model.sortRecords(c.column, c.ascending);
    std::vector<std::pair<int, int>> got;
    for (const DataRecord& r : model.records()) got.emplace_back(r.first, r.second);
    EXPECT_EQ(got, c.order) << c.column << c.ascending;
  }
}

// Points are read only after the two exact title lines, upper and lower case included; otherwise
// the list is empty. Lines may end in LF or CR LF, and the last may have no ending. A field that
// is no number or overflows an int becomes 0, a line without a comma is skipped, and a third field
// is ignored.
TEST(PointFile, ReadsTheTitledForm) {
  struct Case {
    const char* text;
    PointList points;
  } cases[] = {
      {"comment line\r\ninput,output\r\n1,2\r\n-3,4\r\n", {{1, 2}, {-3, 4}}},
      {"comment line\ninput,output\n7,8", {{7, 8}}},
      {"comment line\r\ninput,output\r\nx,5\r\nno comma\r\n9,99999999999\r\n1,2,3\r\n",
       {{0, 5}, {9, 0}, {1, 2}}},
      {"title\r\ninput,output\r\n1,2\r\n", {}},
      {"comment line\r\nInput,Output\r\n1,2\r\n", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parsePointFile(c.text), c.points) << c.text;
}

TEST(PointFile, WritesAndReadsBack) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("points.csv").toStdString();
  const PointList points = {{0, 0}, {4095, 65535}, {-1, 7}};
  ASSERT_TRUE(writePointFile(path, points));
  // Binary mode keeps the CR bytes visible to the comparison on platforms that translate line
  // ends.
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator stop the compiler from reading this line as a
  // function declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "comment line\r\ninput,output\r\n0,0\r\n4095,65535\r\n-1,7\r\n");
  EXPECT_EQ(readPointFile(path), points);
  EXPECT_FALSE(writePointFile(dir.filePath("missing/points.csv").toStdString(), points));
  // A missing file gives the same empty list as a file without points, so a caller cannot tell the
  // two apart.
  EXPECT_TRUE(readPointFile(dir.filePath("none.csv").toStdString()).empty());
}

}  // namespace

#include "SaveChoices.h"

namespace {

// A stored shift of 0 opens the 16-bit entry, a larger one the 8-bit window, and the stretch flag
// entry 2 with a selector of 16 bits even for a 10-bit frame. At 8 bits the index is -1 and the
// stored shift of 3 is ignored.
TEST(SaveChoices, AdaptToTheFrame) {
  struct Case {
    int depth, pixelType;
    bool stretch;
    int shift, switchType;
    int formatIndex;
    // The third and fourth numbers are the selected window: a shift of 2 gives 2 to 9.
    BitWindow selector;
    int types, typeIndex;
  } cases[] = {
      {12, 0, false, 0, 0, 1, {0, 11, 0, 11, 11}, 0, 0},
      {12, 0, false, 6, 0, 0, {0, 11, 4, 11, 11}, 0, 0},  // 6 + 7 passes bit 11: moved down
      {12, 0, false, 2, 0, 0, {0, 11, 2, 9, 11}, 0, 0},
      {10, 0, true, 0, 0, 2, {0, 15, 0, 15, 15}, 0, 0},
      {8, 1, false, 3, 2, -1, {0, 7, 0, 7, 7}, 5, 2},
      {16, 5, false, 0, 3, 1, {0, 15, 0, 15, 15}, 3, 0},  // switchType 3 of three entries: reset
  };
  for (const Case& c : cases) {
    SaveSettings s;
    s.stretchImage = c.stretch;
    s.shift = c.shift;
    s.switchType = c.switchType;
    const DepthChoice d = adaptToImageFormat(c.depth, c.pixelType, false, s);
    EXPECT_EQ(d.formatIndex, c.formatIndex) << c.depth << " " << c.shift;
    EXPECT_EQ(d.formatEnabled, c.depth != 8);
    EXPECT_EQ(d.selector, c.selector) << c.depth << " " << c.shift;
    EXPECT_EQ(d.imageTypes.size(), c.types);
    EXPECT_EQ(d.imageTypeIndex, c.typeIndex);
    // The function also changes the settings passed to it: the type index it settled on is written
    // back.
    EXPECT_EQ(s.switchType, c.typeIndex);
  }
  SaveSettings s;
  EXPECT_EQ(adaptToImageFormat(8, 1, true, s).imageTypes.at(1), "Channel 0");
}

// The stretch shift comes from the highest bit, 15 - 9 = 6. An unknown type such as 9 falls back
// to bmp.
TEST(SaveChoices, ResultsAndNames) {
  struct Case {
    int formatIndex, low, highestBit;
    bool stretch;
    int shift;
  } cases[] = {
      {2, 0, 9, true, 6}, {0, 2, 11, false, 2}, {1, 0, 11, false, -1}, {-1, 0, 7, false, -1}};
  for (const Case& c : cases) {
    const DepthResult r = depthResult(c.formatIndex, c.low, c.highestBit);
    EXPECT_EQ(r.stretch, c.stretch);
    EXPECT_EQ(r.bitShift, c.shift);
  }
  struct Name {
    const char* in;
    int type;
    const char* out;
  } names[] = {{"shot.JPEG", 1, "shot.JPEG"}, {"shot", 1, "shot.jpg"},
               {"scan.tiff", 3, "scan.tiff"}, {"a.PNG", 2, "a.PNG"},
               {"a.png", 0, "a.png.bmp"},     {"f", 9, "f.bmp"}};
  for (const Name& n : names) EXPECT_EQ(withImageExtension(n.in, n.type), n.out);
  EXPECT_EQ(storedSequenceCount(65535, 2147483647), 2147418112);
  EXPECT_EQ(storedSequenceCount(7, 20), 20);
  // With no format chosen the selector is returned unchanged.
  EXPECT_EQ(selectorForFormat(-1, 11, BitWindow{0, 11, 3, 10, 11}), (BitWindow{0, 11, 3, 10, 11}));
}

}  // namespace

#include "TextLines.h"
#include "ZunBadPixelModel.h"

namespace {

// Builds an entry whose fourth value is fixed at 65535, so it stands out when four channels are
// shown.
BadPixelEntry Entry(int column, int row, int size, uint16_t v0 = 1, uint16_t v1 = 2,
                    uint16_t v2 = 3) {
  BadPixelEntry e;
  e.column = column;
  e.row = row;
  e.size = size;
  e.value0 = v0;
  e.value1 = v1;
  e.value2 = v2;
  e.value3 = 65535;
  return e;
}

TEST(BadPixelModel, CellsOfEachList) {
  ZunBadPixelModel single(0, 4), horizontal(1, 5), vertical(2, 5);
  for (ZunBadPixelModel* m : {&single, &horizontal, &vertical})
    m->entries = {Entry(3, 10, 4, 7, 8, 9)};
  // The entries are assigned directly, so refresh() has to follow; its argument is how many of the
  // four values the Pixel cell lists.
  single.refresh(3);
  horizontal.refresh(3);
  vertical.refresh(3);
  struct Case {
    const ZunBadPixelModel* model;
    int column;
    const char* text;
    const char* title;
  } cases[] = {
      {&single, 1, "3", "Col"},
      {&single, 2, "10", "Row"},
      {&single, 3, "7,8,9", "Pixel"},
      {&horizontal, 1, "10", "Row"},
      {&horizontal, 2, "3", "Col(Start)"},
      {&horizontal, 3, "6", "Col(End)"},
      {&horizontal, 4, "4", "Size"},
      {&vertical, 1, "3", "Col"},
      {&vertical, 3, "13", "Row(End)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.model->data(c.model->index(0, c.column)).toString(), c.text) << c.title;
    EXPECT_EQ(c.model->headerData(c.column, Qt::Horizontal).toString(), c.title);
  }
  EXPECT_EQ(single.data(single.index(0, 0)).toString(), "1");
  single.refresh(1);
  EXPECT_EQ(single.data(single.index(0, 3)).toString(), "7");
  single.refresh(4);
  EXPECT_EQ(single.data(single.index(0, 3)).toString(), "7,8,9,65535");
}

// Here true means descending, unlike the ascending flag of sortRecords. Two entries share size 7,
// and the one in row 9 comes before the one in row 0.
TEST(BadPixelModel, SortingAndValueExport) {
  ZunBadPixelModel horizontal(1, 5);
  horizontal.entries = {Entry(1, 1, 2), Entry(5, 0, 7), Entry(2, 3, 3), Entry(9, 9, 7)};
  horizontal.sortEntries(4, true);  // "Size" once: the longest first
  EXPECT_EQ(horizontal.entries.front().size, 7);
  EXPECT_EQ(horizontal.entries.front().row, 9);  // the tie broken by row
  horizontal.sortEntries(4, false);
  EXPECT_EQ(horizontal.entries.front().size, 2);
  const auto before = horizontal.entries;
  horizontal.sortEntries(2, true);  // no key: unchanged
  EXPECT_EQ(horizontal.entries.front().column, before.front().column);

  // One line comes out per entry, and the second argument limits how many of its values are
  // written.
  EXPECT_EQ(badPixelValueLines({Entry(0, 0, 1, 5), Entry(0, 0, 1, 6)}, 1), (QStringList{"5", "6"}));
  EXPECT_EQ(badPixelValueLines({Entry(0, 0, 1, 65535, 65535, 65535)}, 3), QStringList{"65535,65535,65535"});
}

// Lines in UTF-8 with CR LF between them and none after the last; an empty
// list empties the file; a file that cannot be opened is reported.
TEST(TextLines, BytesOnDisk) {
  QTemporaryDir dir;
  const QString path = dir.filePath("lines.csv");
  struct Case {
    QStringList lines;
    QByteArray bytes;
  };
  // The cases share one path and their order matters: the empty list is written over "a" and "b",
  // so it shows that old content is cut off. An empty last line leaves its separator at the end of
  // the file.
  for (const Case& c : {Case{{"a", "b"}, "a\r\nb"}, Case{{}, ""}, Case{{QString::fromUtf8("é"), ""}, "\xc3\xa9\r\n"}}) {
    ASSERT_TRUE(writeTextLines(path, c.lines));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), c.bytes) << c.lines.join('|').toStdString();
  }
  EXPECT_FALSE(writeTextLines(dir.filePath("missing/lines.csv"), {"a"}));
  // This device exists on Linux. It opens normally and fails when bytes are written out, so the
  // result has to cover the flush and not just the opening.
  if (QFile::exists("/dev/full")) {
    EXPECT_FALSE(writeTextLines("/dev/full", {"a", "b"})) << "a full disk takes nothing";
  }
}

}  // namespace

#include "LutTables.h"

namespace {

// The cases run on the same table, so each expected list builds on the one before. A report is
// matched by its point: success sets status 1 and failure -1. An entry that was not listed is
// appended with status 0 even though its report was a success.
TEST(LutTables, EntryReports) {
  LutTables t;
  t.defects.setRecords({{1, 2, 0}, {3, 4, 0}});
  struct Case {
    bool removal, success;
    QPoint point;
    std::vector<std::pair<int, int>> records;  // (x, status) after the report
  } cases[] = {
      {false, true, {3, 4}, {{1, 0}, {3, 1}}},          {false, false, {1, 2}, {{1, -1}, {3, 1}}},
      {false, true, {9, 9}, {{1, -1}, {3, 1}, {9, 0}}},  // not listed: appended
      {true, false, {3, 4}, {{1, -1}, {3, 1}, {9, 0}}},  // a failed removal keeps it
      {true, true, {3, 4}, {{1, -1}, {9, 0}}},
  };
  for (const Case& c : cases) {
    t.applyEntryReport(LutTabDefects, c.removal, c.success, c.point);
    std::vector<std::pair<int, int>> got;
    for (const DataRecord& r : t.defects.records()) got.emplace_back(r.first, r.status);
    EXPECT_EQ(got, c.records);
  }
  EXPECT_EQ(t.defects.rowCount(), 2);

  t.flatField.setRecords({{0, 10, 1}, {1, 11, 1}});
  // In the flat field table x is the index to find and y the new value, so entry 1 changes from 11
  // to 99. Unlike the defect list, an unknown index adds nothing.
  t.applyEntryReport(LutTabFlatField, false, true, {1, 99});
  EXPECT_EQ(t.flatField.records()[1].second, 99);
  t.applyEntryReport(LutTabFlatField, false, true, {7, 5});  // no such index: nothing
  EXPECT_EQ(t.flatField.recordCount(), 2u);
}

// The table takes at most 65536 points and drops the rest of the 70000, so its last value is that
// of point 65535, 65535 / 2 = 32767. An empty list is refused.
TEST(LutTables, CsvByTab) {
  LutTables t;
  PointList many;
  for (int i = 0; i < 70000; ++i) many.emplace_back(i, i / 2);
  ASSERT_TRUE(t.importPoints(LutTabLut, many));
  EXPECT_EQ(t.lutIndex.size(), 65536u);
  EXPECT_EQ(t.lutValue.back(), 65535 / 2);
  EXPECT_FALSE(t.importPoints(LutTabDefects, {}));
  ASSERT_TRUE(t.importPoints(LutTabFlatField, {{0, 5}, {1, 6}}));
  EXPECT_EQ(t.flatField.rowCount(), 2);
  EXPECT_EQ(t.exportPoints(LutTabFlatField), (PointList{{0, 5}, {1, 6}}));
  EXPECT_EQ(t.exportPoints(LutTabLut).size(), 65536u);
}

}  // namespace
