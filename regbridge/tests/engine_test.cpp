// The engine and the register cache against a scripted port.
#include "camera.h"
#include "engine.h"
#include "scripted_port.h"

#include <gtest/gtest.h>

#include <cstring>

namespace regbridge {
namespace {

using namespace std::string_literals;

// The features cover the different sources of a value: Model, Expo, Label and the baud rate parse
// a keyword line of the listing, Scaled takes the result of a formula, Point comes from a table
// picked by Sel and Idx, and Sel, Idx and Count live in the internal cache. The status entries
// supply the end markers and result codes that the tests expect.
const char* kDescription = R"(<?xml version="1.0"?>
<D>
  <Group Comment="G">
    <String Name="Model"><Address>0x10000004</Address><Keyword>Type</Keyword>
      <IRead><Enable>TRUE</Enable><Timeout>20</Timeout><CommandPattern>list</CommandPattern>
        <ParserPattern>%[^=]=%s</ParserPattern><ParserArg1><Name>K</Name></ParserArg1>
        <ParserArg2><Name>Model</Name></ParserArg2></IRead></String>
    <Integer Name="Expo"><pValue>ExpoReg</pValue><Keyword>tprd</Keyword>
      <IRead><Enable>TRUE</Enable><Timeout>20</Timeout><ParserPattern>%[^=]=%lld</ParserPattern>
        <ParserArg1><Name>K</Name></ParserArg1><ParserArg2><Name>Expo</Name></ParserArg2></IRead>
      <IWrite><Enable>TRUE</Enable><Timeout>20</Timeout><CommandPattern>tprd=%d</CommandPattern>
        <CommandArg1><Name>Expo</Name></CommandArg1></IWrite></Integer>
    <Float Name="Scaled"><Address>0x3000</Address><InternalCache>TRUE</InternalCache>
      <IRead><pIsLocked>Scale</pIsLocked></IRead></Float>
    <String Name="Label"><Address>0x3010</Address><Keyword>name</Keyword>
      <IRead><ParserPattern>%[^=]=%s</ParserPattern><ParserArg1><Name>K</Name></ParserArg1>
        <ParserArg2><Name>Label</Name></ParserArg2></IRead>
      <IWrite><Enable>TRUE</Enable><CommandPattern>%s</CommandPattern><CommandArg1><Name>Label</Name></CommandArg1>
        <CommandArg2><Name>Label</Name></CommandArg2><CommandArg3><Name>Label</Name></CommandArg3></IWrite></String>
    <Integer Name="Point"><Address>0x3020</Address><ValueVeriable>TRUE</ValueVeriable>
      <TableIndex>Sel</TableIndex><Index>Idx</Index><ValueCount>Count</ValueCount>
      <IRead><ParserPattern>%lld,%lld</ParserPattern><ParserArg1><Name>Point</Name></ParserArg1>
        <ParserArg2><Name>Count</Name></ParserArg2></IRead></Integer>
    <Integer Name="Sel"><Address>0x3030</Address><InternalCache>TRUE</InternalCache><Value>0</Value></Integer>
    <Integer Name="Idx"><Address>0x3040</Address><InternalCache>TRUE</InternalCache><Value>0</Value></Integer>
    <Integer Name="Count"><Address>0x3050</Address><InternalCache>TRUE</InternalCache></Integer>
    <Enumeration Name="DeviceSerialPortBaudRate"><Address>0x3060</Address><Keyword>baud</Keyword>
      <EnumEntry><Value>1</Value></EnumEntry><EnumEntry><Value>10</Value></EnumEntry>
      <IRead><ParserPattern>%[^=]=%lld</ParserPattern><ParserArg1><Name>K</Name></ParserArg1>
        <ParserArg2><Name>DeviceSerialPortBaudRate</Name></ParserArg2></IRead>
      <IWrite><Enable>TRUE</Enable><CommandPattern>baud=%d</CommandPattern>
        <CommandArg1><Name>DeviceSerialPortBaudRate</Name></CommandArg1></IWrite></Enumeration>
  </Group>
  <IntReg Name="ExpoReg"><Address>0x2000</Address></IntReg>
  <SwissKnife Name="Scale"><pVariable Name="E">ExpoReg</pVariable><Formula>E*2</Formula></SwissKnife>
  <SwissKnife Name="Inject"><pVariable Name="L">LabelReg</pVariable><Formula>L</Formula></SwissKnife>
  <Status>
    <EnumEntry Name="Ok"><Value>&gt;Ok</Value><Eof>&gt;Ok</Eof><StatusId>0</StatusId></EnumEntry>
    <EnumEntry Name="Bad"><Value>&gt;131</Value><Eof>&gt;131</Eof><StatusId>-4E8C</StatusId></EnumEntry>
    <EnumEntry Name="Retry"><Value>&gt;140</Value><Eof>&gt;140</Eof><StatusId>11</StatusId></EnumEntry>
  </Status>
  <Delimiter><Command>0D</Command><Status>0D</Status><Status>0A</Status><Prefix>@</Prefix><Suffix>#</Suffix></Delimiter>
</D>)";

// Every test gets a fresh port and camera, so cached values and scripted replies do not carry over
// from one test to the next.
struct EngineTest : ::testing::Test {
  EngineTest() {
    EXPECT_TRUE(LoadDescriptionText(camera.model, kDescription, std::strlen(kDescription), true));
    // Stands in for a complete listing from the camera. Reads take their values from these lines
    // by keyword, which is why the read tests need no scripted reply.
    SetFullReply(camera, "\nType=CAM-1\r\ntprd = 1500\r\nname=abc\r\nbaud=115200\r>Ok\r", true);
  }
  int Read(int64_t address, void* out, int64_t length) {
    return ReadRegister(&port, camera, address, static_cast<uint8_t*>(out), length, 20);
  }
  // Takes the value by copy and passes the address of that copy, so a write has 8 bytes whatever
  // the feature is.
  int Write(int64_t address, int64_t value) {
    return WriteRegister(&port, camera, address, reinterpret_cast<uint8_t*>(&value), 8, 20);
  }
  ScriptedPort port;
  QzCLCamera camera;
};

TEST_F(EngineTest, DescriptionRecordsFollowTheFile) {
  auto expo = camera.FindFeatureByName("Expo");
  ASSERT_TRUE(expo);
  // Expo has no address of its own; it gets 0x2000 and the register name through its pValue
  // reference.
  EXPECT_EQ(expo->address, 0x2000u);
  EXPECT_EQ(expo->reg_name, "ExpoReg");
  EXPECT_EQ(camera.model.status[1].id, -20108);
  EXPECT_EQ(camera.model.delimiters.status, "\r\n");
  // The entry values 1 and 10 are hexadecimal flags: 0x01 | 0x10 is 0x11. Read as decimal, 10
  // would give 0x0B.
  EXPECT_EQ(camera.model.baud_mask, 0x11u);
  EXPECT_TRUE(camera.model.baud_switching);
  EXPECT_EQ(camera.model.identification->name, "Model");
  // The part between the two '@' is taken; with a single '@' it is everything behind it.
  EXPECT_EQ(ShortTemplate("a@ID-1@b.xml"), "ID-1");
  EXPECT_EQ(ShortTemplate("a@ID.xml"), "ID.xml");
  EXPECT_EQ(ParseHexNumber("0x10"), 16u);
}

// The command readers time out without an end marker; the reader that reads
// until the line is quiet judges whatever arrived by its status.
TEST_F(EngineTest, ReplyReadersJudgeTheirReplies) {
  // Holds the result expected from each of the two readers for the same input. The reply text is
  // compared after the byte-wise reader.
  struct Case { std::string input; size_t limit; int until_quiet; int byte_wise; const char* reply; };
  const Case cases[] = {
      {""s, 64, -20108, -10004, ""},
      {"tprd=1"s, 64, -20108, -10004, "tprd=1"},         // no end marker arrived
      {"x\r>140"s, 64, 17, 17, "x\r>140"},         // StatusId 11 is hexadecimal
      {"v=1\r>Ok\rtail"s, 64, 0, 0, "v=1\r>Ok"},
      {"x\r>131\r"s, 64, -20108, -20108, "x\r>131"},
      {"abcdefghij"s, 4, -20108, -10001, "abcd"},        // cut at the read length
      {"a b\0c\r>Ok"s, 64, 0, 0, "abc\r>Ok"},            // spaces and zero bytes dropped
  };
  for (const auto& c : cases) {
    const std::string& input = c.input;
    port.input.assign(input.begin(), input.end());
    std::string reply;
    EXPECT_EQ(ReadReplyUntilQuiet(&port, camera.model.status, reply, c.limit, 5), c.until_quiet) << c.input;
    // The first reader has consumed the input, so it is filled again for the second.
    port.input.assign(input.begin(), input.end());
    EXPECT_EQ(ReadReplyByteWise(&port, camera.model.status, reply, c.limit, 5), c.byte_wise) << c.input;
    EXPECT_EQ(reply, c.reply) << c.input;
  }
  // A status list whose first entry has an empty pattern gives its status to
  // every reply, silence included.
  std::vector<StatusEntry> any{{"Any", "", "", 17}};
  std::string reply;
  // Drops what the last case may have left, so that the reader meets real silence.
  port.input.clear();
  EXPECT_EQ(ReadReplyUntilQuiet(&port, any, reply, 64, 5), 17);
  // A closed port is reported as -10006, ahead of any judgement by status.
  port.closed = true;
  EXPECT_EQ(ReadReplyUntilQuiet(&port, camera.model.status, reply, 64, 5), -10006);
  EXPECT_EQ(CheckAlive(&port, camera, 5), -10006);
}

TEST_F(EngineTest, ReadsParseTheListingAndWritesSendTheMappedCommand) {
  int64_t v = 0;
  EXPECT_EQ(Read(0x2000, &v, 8), 0);
  // Comes from the listing line "tprd = 1500".
  EXPECT_EQ(v, 1500);  // spaces around '=' removed
  char model[16] = {};
  EXPECT_EQ(Read(0x10000004, model, sizeof model), 0);
  EXPECT_STREQ(model, "CAM-1");
  double scaled = 0;
  EXPECT_EQ(Read(0x3000, &scaled, 8), 0);
  // The formula E*2 takes E from ExpoReg, which holds 1500.
  EXPECT_EQ(scaled, 3000.0);

  // Scripts the camera's answer to the next command; without one the write runs into its time-out.
  port.replies = {">Ok\r"};
  EXPECT_EQ(Write(0x2000, 2000), 0);
  // The prefix '@', the formatted "tprd=%d", the suffix '#' and the command terminator 0D, in that
  // order.
  EXPECT_EQ(port.written.back(), "@tprd=2000#\r");
  port.replies = {">131\r"};
  // The reply matches the status entry Bad, whose StatusId -4E8C is -20108.
  EXPECT_EQ(Write(0x2000, 99), -20108);
  EXPECT_EQ(camera.FindFeatureByName("Expo")->cached_value, "2000");  // the failed write is forgotten
  port.replies = {};
  EXPECT_EQ(Write(0x2000, 7), -10004);  // a silent camera is no success
  // The value of the last confirmed write survives both failures.
  EXPECT_EQ(camera.FindFeatureByName("Expo")->value, "2000");
  // No feature has this address.
  EXPECT_EQ(Read(0x9999, &v, 8), -20105);

  // Three text arguments for "%s": prefix, suffix and terminator only.
  std::string command;
  ComposeCommand(camera, camera.FindFeatureByName("Label")->write, command);
  EXPECT_EQ(command, "@#\r");
}

TEST_F(EngineTest, FormulaVariablesAreValuesNotText) {
  // A value text that is an expression is not a number: the formula does not compute.
  auto label = camera.FindFeatureByName("Label");
  // The formula names its variable LabelReg; this makes Label the feature behind that name.
  label->reg_name = "LabelReg";
  label->cached_value = "1+1";
  // Pasted into the formula as text, "1+1" would give 2.
  EXPECT_EQ(EvaluateFormula(camera, "Inject", false), 0.0);
  label->cached_value = "42";
  // The counterpart: with a plain number the same formula does compute, so the 0 above is due to
  // the text.
  EXPECT_EQ(EvaluateFormula(camera, "Inject", false), 42.0);
  // An unknown formula name yields 0 as well.
  EXPECT_EQ(EvaluateFormula(camera, "Missing", false), 0.0);
}

TEST_F(EngineTest, ValueTablesAndBaudFlags) {
  // Starts at -1 so that the 0 below must have been written by the read.
  int64_t v = -1;
  EXPECT_EQ(Read(0x3020, &v, 8), 0);
  EXPECT_EQ(v, 0);  // no list for the selector yet: zeros
  // Two table lines. The first column belongs to Point, so index 0 gives 5 and index 1 gives 9.
  SetFullReply(camera, "5,7\r9,3\r", true);
  EXPECT_EQ(Read(0x3020, &v, 8), 0);
  EXPECT_EQ(v, 5);
  // The number of lines in the table, not the 7 or 3 of the second column.
  EXPECT_EQ(camera.FindFeatureByName("Count")->value, "2");
  // Idx is held in the internal cache, so the write succeeds without a scripted reply and selects
  // the second line.
  EXPECT_EQ(Write(0x3040, 1), 0);
  EXPECT_EQ(Read(0x3020, &v, 8), 0);
  EXPECT_EQ(v, 9);
  EXPECT_EQ(Write(0x3040, 5), 0);
  EXPECT_EQ(Read(0x3020, &v, 8), 0);
  EXPECT_EQ(v, 0);  // index beyond the list

  // Replaces the table with a listing that has the baud line again.
  SetFullReply(camera, "baud=115200\r>Ok\r", true);
  uint8_t flag[8] = {};
  EXPECT_EQ(Read(0x3060, flag, 2), -10001);  // the flag is never written past the buffer
  EXPECT_EQ(Read(0x3060, flag, 8), 0);
  // The camera reports the rate, 115200, and the caller receives its flag, 16.
  EXPECT_EQ(flag[0], 16);
  EXPECT_EQ(RateToFlag(14400), 1u);

  // 2 & 0x11 is 0, so the request is refused.
  uint32_t want = 2;  // not in the description's mask
  EXPECT_EQ(SetBaudrate(&port, camera, reinterpret_cast<uint8_t*>(&want), 4, 20), -10008);
  want = 16;
  port.replies = {">Ok\r"};
  EXPECT_EQ(SetBaudrate(&port, camera, reinterpret_cast<uint8_t*>(&want), 4, 20), 0);
  // The command carries the rate that belongs to flag 16, while the port is switched with the flag
  // itself.
  EXPECT_EQ(port.written.back(), "@baud=115200#\r");
  EXPECT_EQ(port.flags.back(), 16u);
}

TEST_F(EngineTest, RawReadAnswersItsLastReadAndTimesOutOnSilence) {
  uint8_t buffer[10];
  // Address 0 reads straight from the port. The `s` suffix keeps the embedded zero byte, which
  // would end a plain C string.
  port.Feed("ab\0c>Okzz"s);
  EXPECT_EQ(Read(0, buffer, sizeof buffer), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(buffer), "abc>Ok");  // zero bytes skipped, stop at the marker
  // Removes the "zz" left behind the marker; otherwise it would lead the next read.
  port.input.clear();
  port.Feed("abc"s);  // bytes, then the time-out: the read is what came
  EXPECT_EQ(Read(0, buffer, sizeof buffer), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(buffer), "abc");
  port.Feed("0123456789xyz"s);
  EXPECT_EQ(Read(0, buffer, 4), 0);
  // Four bytes fill the requested length, so the text is compared by count and not as a terminated
  // string.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "0123");
  // The rest of the fed bytes is still queued and would hide the time-out tested next.
  port.input.clear();
  // With no byte at all the read fails, unlike the partial read above, which returned 0.
  EXPECT_EQ(Read(0, buffer, sizeof buffer), -10004);
  port.closed = true;
  EXPECT_EQ(Read(0, buffer, sizeof buffer), -10006);
}

}  // namespace
}  // namespace regbridge
