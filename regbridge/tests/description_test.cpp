/*
 * Checks how description text becomes a DescriptionModel and how description files are merged into
 * probes. The model tests load one shared XML text, once in full and once in the light mode, and
 * compare the records. The merge test writes variants of the same text to a temporary directory,
 * then enumerates, parses and merges them as a chain in which the file order decides the pattern
 * order.
 */
#include "description.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace regbridge {
namespace {

// A failed load is recorded without stopping the test, and the model is returned as it is.
DescriptionModel Load(const std::string& text, bool full = true) {
  DescriptionModel m;
  EXPECT_TRUE(LoadDescriptionText(m, text.data(), text.size(), full));
  return m;
}

// Numbers here are hexadecimal without a prefix. The first group holds six features, and two of
// them, A and B, point to the same register. The parser arguments skip from 2 to 4, so the list is
// expected to end at the gap. Changing the text shifts the expectations of all three tests.
const char* kFile = R"(<R>
  <Group Comment="Device">
    <String Name="Id"><Address>10000004</Address><Keyword>Type</Keyword>
      <IRead><Enable>TRUE</Enable><CommandPattern>list %d</CommandPattern><ParserPattern>%[^=]=%s</ParserPattern>
        <ParserArg1><Name>K</Name></ParserArg1><Other/><ParserArg2><Name>Id</Name></ParserArg2>
        <ParserArg4><Name>Skipped</Name></ParserArg4></IRead></String>
    <StringReg Name="Label"><Address>20</Address></StringReg>
    <IntConverter Name="Conv"><Address>24</Address></IntConverter>
    <Enumeration Name="Mode"><Address>28</Address><InternalCache>TRUE</InternalCache>
      <EnumEntry><Value>3</Value></EnumEntry><EnumEntry><Value>4</Value></EnumEntry></Enumeration>
    <Integer Name="A"><pValue>Shared</pValue></Integer>
    <Integer Name="B"><pValue>Shared</pValue></Integer>
  </Group>
  <Group Comment="Later"><Integer Name="Late"><Address>30</Address></Integer></Group>
  <Group Comment="Top SubCategory"><Integer Name="Hidden"><Address>34</Address></Integer></Group>
  <IntReg Name="Shared"><Address>40</Address><pInvalidator>Mode</pInvalidator></IntReg>
  <Status><EnumEntry Name="S"><Value>x</Value><StatusId>10</StatusId></EnumEntry>
    <EnumEntry Name="N"><StatusId>-4E8C</StatusId></EnumEntry></Status>
  <Delimiter><Command>0D</Command><Command>0A</Command><Prefix>[</Prefix><Suffix>]</Suffix></Delimiter>
  <SwissKnife Name="F"><pVariable Name="V">Shared</pVariable><Formula>V * 2</Formula></SwissKnife>
</R>)";

TEST(Description, FullParseBuildsTheRecords) {
  DescriptionModel m = Load(kFile);
  auto find = [&](const std::string& name) {
    for (auto& f : m.features)
      if (f->name == name) return f;
    // An empty pointer stands for a missing feature, so the checks below can test for absence too.
    return FeaturePtr();
  };
  // Must be an ASSERT, as the next lines dereference the pointer.
  ASSERT_TRUE(m.identification);
  EXPECT_EQ(m.identification->read.command_pattern, "list%d");  // spaces removed
  EXPECT_EQ(m.identification->read.parser_args, (std::vector<std::string>{"K", "Id"}));
  struct Case { const char* name; int type, size; };
  for (const Case c : {Case{"Label", 7, 128}, Case{"Conv", 0, 0}, Case{"Mode", 6, 16}, Case{"A", 2, 16}}) {
    ASSERT_TRUE(find(c.name)) << c.name;
    EXPECT_EQ(find(c.name)->type, c.type) << c.name;
    EXPECT_EQ(find(c.name)->size, c.size) << c.name;
  }
  EXPECT_EQ(find("Mode")->value, "3");  // internal cache without Value: first entry
  EXPECT_EQ(find("A")->address, 0x40u);  // the register resolves the first reference only
  EXPECT_EQ(find("A")->invalidators, (std::vector<std::string>{"Mode"}));
  EXPECT_EQ(find("B")->address, 0u);
  EXPECT_TRUE(find("Late"));
  // Its group comment contains "SubCategory"; the features of that group are left out even by the
  // full parse.
  EXPECT_FALSE(find("Hidden"));
  ASSERT_EQ(m.status.size(), 2u);
  EXPECT_EQ(m.status[0].id, 16);
  // The sign precedes the hexadecimal digits: 0x4E8C is 20108.
  EXPECT_EQ(m.status[1].id, -20108);
  EXPECT_EQ(m.delimiters.terminator, "\r\n");
  EXPECT_EQ(m.delimiters.prefix, "[");
  ASSERT_EQ(m.formulas.size(), 1u);
  EXPECT_EQ(m.formulas[0].formula, "V*2");
}

TEST(Description, LightParseStopsAfterTheIdentificationGroup) {
  DescriptionModel m = Load(kFile, false);
  EXPECT_TRUE(m.formulas.empty());
  for (auto& f : m.features) EXPECT_NE(f->name, "Late");
  // Id, Label, Conv, Mode, A and B, all from the first group.
  EXPECT_EQ(m.features.size(), 6u);
  DescriptionModel broken;
  EXPECT_FALSE(LoadDescriptionText(broken, "<R><unclosed></R>", 17, true));
  EXPECT_FALSE(LoadDescriptionText(broken, "", 0, true));
}

TEST(Description, FilesSharingAnIdentificationMethodMerge) {
  // The process id keeps test runs that overlap from sharing a directory.
  auto dir = std::filesystem::temp_directory_path() / ("regbridge_merge_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto write = [&](const char* name, const char* pattern) {
    std::string text = kFile;
    // 8 is the length of the pattern being replaced.
    text.replace(text.find("%[^=]=%s"), 8, pattern);
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read.
    std::ofstream(dir / name) << text;
  };
  write("a@X@1.xml", "%[^=]=%s");
  write("b@Y@1.xml", "%[^:]:%s");
  write("c@Z@1.xml", "%[^=]=%s");
  // Well-formed XML without an identification feature: it is enumerated like the others, but
  // parsing must fail.
  std::ofstream(dir / "bad.xml") << "<R><Group Comment=\"G\"/></R>";
  std::vector<std::string> names;
  EnumerateDescriptionFiles(dir.string(), "xml", names);
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names, (std::vector<std::string>{"a@X@1.xml", "b@Y@1.xml", "bad.xml", "c@Z@1.xml"}));
  std::vector<std::shared_ptr<QzCLProbe>> probes;
  for (const auto& n : names) {
    QzCLProbe p;
    if (ParaseXML(p, (dir / n).string()) == 0) MergeProbe(probes, p);
    else EXPECT_EQ(n, "bad.xml");
  }
  ASSERT_EQ(probes.size(), 1u);
  // Three files merge into one probe, but the pattern of the third repeats the first and is not
  // added again.
  EXPECT_EQ(probes[0]->id_patterns, (std::vector<std::string>{"%[^=]=%s", "%[^:]:%s"}));
  EXPECT_EQ(probes[0]->user_command, "list%d");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace regbridge
