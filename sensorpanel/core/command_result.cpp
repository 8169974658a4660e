/*
 * Turns a command's description and outcome into status text, a colour state and a conflict flag.
 * The tests run in a fixed order: unknown language, accepted reply, the camera's own '@' message,
 * then the table. What matches nothing, an empty reply included, is reported as a general error.
 */
#include "command_result.h"

#include "protocol.h"

namespace sensorpanel {
namespace {

enum class Match { Marker, Text };

// In order; the first row whose reply test holds decides. Markers are judged
// as the channel ends a reply on them, word replies and local outcomes as text.
struct Row {
  Match match;
  const char* what;
  const char* english;  // nullptr: the reply as it is
  const char* chinese;
  int state;
  bool conflict;
};
// Order matters where a reply fits several rows: one that holds the marker ">128" and also "OK" is
// shown as an error.
constexpr Row kRows[] = {
    {Match::Marker, ">128", " Command Not Exist", "命令不存在", 2, false},
    {Match::Marker, ">130", " Parameter Conflict", "参数冲突", 2, true},
    {Match::Marker, ">131", " Parameter Bounds", "参数越界", 2, false},
    {Match::Marker, ">132", " Status Not Allow", "状态不允许", 2, false},
    {Match::Marker, ">133", " Parse Error", "解析错误", 2, false},
    {Match::Text, "OK", " Success", "成功", 1, false},
    {Match::Text, "CMD ERR", " Command is not Valid", "命令无效", 2, false},
    {Match::Text, "CMD OVR ERR", " Command too long", "命令太长", 2, false},
    {Match::Text, "VAL ERR", " Parameter Bounds", "参数越界", 2, false},
    {Match::Text, "MEM ERR", " Memory Error", "内存错误", 2, false},
    {Match::Text, "CMD Fail", " Command Error", "命令错误", 2, false},
    {Match::Text, "Set TimeOut", nullptr, "超时", 2, false},
    {Match::Text, "Cancel", nullptr, "取消", 1, false},
};

}  // namespace

CommandResult ComposeCommandResult(const std::string& description, const std::string& reply, int language,
                                   bool showSuccess) {
  // Other languages get the raw reply, and the colour stays as it was.
  if (language != 0 && language != 1) return {description + reply, -1, false};
  const bool english = language == 1;
  if (HoldsMarker(reply, ">Ok")) {
    const char* text = showSuccess ? (english ? " Success" : "成功") : (english ? " ......" : "......");
    return {description + text, 1, false};
  }
  // The camera's own message replaces the description and wins over the table: "@Bad
  // value\r>128\r" gives "Bad value" in state 2. Without a '\r' the rest of the reply is taken.
  if (size_t at = reply.find('@'); at != std::string::npos) {
    std::string message = reply.substr(at + 1);
    return {message.substr(0, message.find('\r')), 2, false};
  }
  for (const Row& row : kRows) {
    bool hit = row.match == Match::Marker ? HoldsMarker(reply, row.what) : Contains(reply, row.what);
    if (!hit) continue;
    std::string text = english ? (row.english ? row.english : reply) : row.chinese;
    return {description + text, row.state, row.conflict};
  }
  return {description + (english ? " Error" : "错误"), 2, false};
}

}  // namespace sensorpanel
