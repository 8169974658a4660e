// The serial command engine: composing commands from a feature's patterns,
// reading replies until a status marker or a time-out, judging and parsing
// them, and evaluating formulas.
#pragma once

#include <regbridge/clprotocol.h>

#include "camera.h"
#include "expression.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace regbridge {

// Internal codes used by the engine.
enum : int {
  kErrBufferTooSmall = -10001,
  kErrTimeout = -10004,
  kErrPortClosed = -10006,
  kErrBaudNotSupported = -10008,
  kErrFolderNotFound = -10010,
  kErrInvalidPointer = -10011,
  kErrNoBaudAnswer = -20101,
  kErrDescription = -20102,
  kErrUnknown = -20105,
  kErrCannotSet = -20106,
  kErrNoStatusMatch = -20108,
};

void ComposeCommand(QzCLCamera& c, const AccessBlock& block, std::string& command);
int SendReadCommand(ClpSerialInterface* port, QzCLCamera& c, QzCLFeature& f, std::string& reply);
int SendWriteCommand(ClpSerialInterface* port, QzCLCamera& c, QzCLFeature& f, const uint8_t* data,
                     size_t length, std::string& reply);
int CheckAlive(ClpSerialInterface* port, QzCLCamera& c, uint32_t timeout_ms);
int RawRead(ClpSerialInterface* port, QzCLCamera& c, uint8_t* buffer, size_t length, uint32_t timeout_ms);
int WritePort(ClpSerialInterface* port, const std::string& bytes, uint32_t timeout_ms);

int ReadReplyByteWise(ClpSerialInterface* port, const std::vector<StatusEntry>& status, std::string& reply,
                      size_t limit, uint32_t timeout_ms);
int ReadReplyBlockWise(ClpSerialInterface* port, const std::vector<StatusEntry>& status, std::string& reply,
                       size_t limit, uint32_t timeout_ms);
int ReadReplyUntilQuiet(ClpSerialInterface* port, const std::vector<StatusEntry>& status, std::string& reply,
                        size_t limit, uint32_t timeout_ms);
bool ReplyComplete(const std::string& reply, const std::vector<StatusEntry>& status);
int EvaluateStatus(const std::string& reply, const std::vector<StatusEntry>& status);

int ParseReply(QzCLCamera& c, QzCLFeature& f, const AccessBlock& block);

double EvaluateFormula(QzCLCamera& c, const std::string& name, bool parse_first);
// (the formula refers to the feature, value truncated to an integer)
std::pair<bool, int64_t> EvaluateLockFormula(QzCLCamera& c, QzCLFeature& x, const std::string& name);
// A value text bound as a formula variable: only a complete number binds.
std::optional<double> NumberFromText(const std::string& text);
double ComputeExpression(const std::string& text, const Variables& variables);

}  // namespace regbridge
