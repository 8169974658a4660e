// The common shell of the board exports: the exception guard, the unknown
// handle answer and the status-to-result step, shared by every file that
// defines exports.
#pragma once

#include <fmt/compile.h>

#include <new>

#include "Grabcore.h"
#include "ZunBoard.h"
#include "ZunBoardTable.h"
#include "ZunCore.h"
#include "ZunLogger.h"

namespace exportshell {

inline constexpr const char* kFile = "Grabcore";

inline zunlog::Level LevelOf(int status) {
  return status == VORN_STATUS_SUCCESS ? zunlog::Level::info : zunlog::Level::error;
}

// Stores the board's failure and turns a status into the 1/0 result.
inline int Finish(const ZunBoard& board, int status) {
  if (status == VORN_STATUS_SUCCESS) return 1;
  StoreLastError(board.BoardType(), board.BoardIndex(), status);
  return 0;
}

inline int UnknownHandle() {
  StoreLastError(-1, 0, VORN_STATUS_INVALID_HANDLE);
  return 0;
}

// Runs an export body; an escaping exception becomes a failure status.
template <class R, class F>
R Guarded(R failure, F&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    StoreLastError(-1, 0, VORN_STATUS_INSUFFICIENT_MEMORY);
  } catch (...) {
    StoreLastError(-1, 0, VORN_STATUS_FAILURE);
  }
  return failure;
}

}  // namespace exportshell

#define GLOG(level, ...) ::zunlog::Log(level, ::exportshell::kFile, __LINE__, __VA_ARGS__)
// The records of the exports a program calls on every frame (buffer status
// and release): their formats are parsed at compile time.
#define GLOG_FRAME(level, format, ...) \
  ::zunlog::LogFormat(level, ::exportshell::kFile, __LINE__, FMT_COMPILE(format), __VA_ARGS__)

// Looks the handle up into `board`; an unknown handle writes the export's
// short error line, stores {-1, 0, 8} and returns 0.
#define BOARD_OR_FAIL(...)                                 \
  auto board = boardtable::Lookup(handle);                 \
  if (!board) {                                            \
    GLOG(::zunlog::Level::error, __VA_ARGS__);             \
    return ::exportshell::UnknownHandle();                 \
  }
