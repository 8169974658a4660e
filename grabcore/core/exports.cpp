// The 42 exported functions. Each is a thin shell: look the handle up, call
// one board operation, write one log line and, on failure, store the status
// in the last-error record. No exception leaves an export.
#include <FreeImage.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "export_shell.h"

namespace {

using namespace exportshell;
using zunlog::Level;

// Guards the single FreeImage start-up made by the open path. A once_flag cannot be rearmed, so
// after LibraryDetach has shut FreeImage down, a later open does not start it again.
std::once_flag g_freeImageOnce;
// Records that FreeImage_Initialise has returned, which the once_flag cannot be asked.
// LibraryDetach swaps it back to false, so the matching de-initialise is skipped when no open ever
// ran and is not repeated on a second detach.
std::atomic<bool> g_freeImageInitialised{false};

}  // namespace

// ---------------------------------------------------------------------------
// Board enumeration, open and close.

VORN_API int VORN_STDCALL VornGetBoardCount(int type, unsigned* count) {
  // No handle exists yet, so Finish cannot be used: it needs a board for the type and index. The
  // failure record is built by hand from the caller's type with index 0, and the 1/0 result is
  // worked out from the same status.
  return Guarded(0, [&] {
    zunlog::CreateOnFirstUse();
    int status = GetBoardCountByType(type, count);
    GLOG(LevelOf(status), "Get board count, type:{} status:{:#x}", type, status);
    if (status != VORN_STATUS_SUCCESS) StoreLastError(type, 0, status);
    // A program that just enumerates boards never reaches the zunlog::Close call in VornClose, so
    // the log is flushed before returning, on success and failure alike.
    zunlog::Flush();
    return status == VORN_STATUS_SUCCESS ? 1 : 0;
  });
}

// Follows the same steps as VornGetBoardCount, but a failure record also carries the index asked
// for. The cast to int means an index of 0xFFFFFFFF is stored as -1. The name and size pointers go
// on unchecked, so their null handling belongs to GetBoardNameByType.
VORN_API int VORN_STDCALL VornGetBoardName(int type, unsigned index, char* name, unsigned* size) {
  return Guarded(0, [&] {
    zunlog::CreateOnFirstUse();
    int status = GetBoardNameByType(type, index, name, size);
    GLOG(LevelOf(status), "Get board name, type:{} index:{} status:{:#x}", type, index, status);
    if (status != VORN_STATUS_SUCCESS) StoreLastError(type, static_cast<int>(index), status);
    zunlog::Flush();
    return status == VORN_STATUS_SUCCESS ? 1 : 0;
  });
}

// Opens with a default parameter block and leaves the work to VornOpenCXP. The braces zero the
// block, so a word not set here is 0. The open log line prints the first three words: opening
// index 2 shows info:2-0-3.
VORN_API VORN_BOARD_HANDLE VORN_STDCALL VornOpen(int type, unsigned index) {
  VORN_OPEN_INFO info{};
  info.words[0] = index;
  info.words[1] = 0;
  info.words[2] = 3;
  info.words[3] = 1;
  info.words[4] = 2;
  info.words[5] = 3;
  return VornOpenCXP(type, index, info);
}

// Takes the same path as VornOpenCXP, with the caller's block passed through unchanged. A change
// to the open logic therefore belongs in VornOpenCXP, where all three open functions end up.
VORN_API VORN_BOARD_HANDLE VORN_STDCALL VornOpenKWB(int type, unsigned index, VORN_OPEN_INFO info) {
  return VornOpenCXP(type, index, info);
}

// Turns a global index into a board family and a local index, creates and opens the board, and
// puts it in the table. If that fails, it looks for an already open board with the same global
// index and returns its handle instead. A valid handle can therefore come back while the
// last-error record holds a failure, so callers must judge the result by the handle, not by the
// record.
VORN_API VORN_BOARD_HANDLE VORN_STDCALL VornOpenCXP(int type, unsigned index, VORN_OPEN_INFO info) {
  return Guarded(VORN_INVALID_HANDLE, [&]() -> VORN_BOARD_HANDLE {
    zunlog::CreateOnFirstUse();
    // Threads opening at the same time wait here until the first has finished, so none goes on
    // with FreeImage half started. TRUE tells FreeImage to use its built-in plugins and load no
    // external ones.
    std::call_once(g_freeImageOnce, [] {
      FreeImage_Initialise(TRUE);
      g_freeImageInitialised = true;
    });
    // The refresh has to come before the family counts are read, since both the global index range
    // and the family walk below are based on those counts.
    RefreshBoardList();
    // This value survives when no family is chosen: the type is neither of the two accepted below,
    // or the index lies past the last board. The caller then gets an invalid-argument status
    // without any board having been created.
    int status = VORN_STATUS_INVALID_ARGUMENT;
    std::shared_ptr<ZunBoard> board;
    // Serves the fallback at the end, where it bounds the index before the search among open
    // boards. The family walk keeps its own running base.
    const unsigned total = FamilyBoardCount(0) + FamilyBoardCount(1) + FamilyBoardCount(2);
    if (type == VORN_BOARD_TYPE_ALL || type == VORN_BOARD_TYPE_OPENABLE) {
      auto families = BoardFamilies();
      unsigned base = 0;
      // Walks the families with base as the global index of the family's first board. With counts
      // 2, 1 and 3, index 4 fails 4 < 2 and 4 < 3, then passes 4 < 6 with base 3, so the third
      // family opens its local board 1. An empty family adds 0 and can never match.
      for (unsigned f = 0; f < 3 && f < families.size(); ++f) {
        unsigned n = FamilyBoardCount(f);
        if (index < base + n) {
          if (families[f].createBoard) board = families[f].createBoard();
          if (board) {
            // Some families receive the type the caller passed, the others always see
            // VORN_BOARD_TYPE_OPENABLE. The choice is a property of the family entry, so a board's
            // Open cannot assume it sees the caller's value.
            int openType = families[f].passCallerType ? type : VORN_BOARD_TYPE_OPENABLE;
            status = board->Open(openType, index - base, info);
          } else {
            // Reached both when the family has no createBoard and when createBoard returns null;
            // the two cases share one status.
            status = VORN_STATUS_INSUFFICIENT_MEMORY;
          }
          // The index belongs to exactly one family, so a failed open is not tried again with the
          // next one.
          break;
        }
        base += n;
      }
    }
    // The board enters the table only after Open has succeeded, so a lookup by handle cannot find
    // one that is half open or failed to open.
    if (status == VORN_STATUS_SUCCESS) {
      {
        // The lock covers just the append. The log line and HandleOf come after it, and the local
        // shared_ptr keeps the board alive meanwhile even if another thread removes it from the
        // table.
        std::lock_guard lock(boardtable::BoardTableMutex());
        boardtable::Append(board);
      }
      GLOG(Level::info, "Open board, type:{} index:{} info:{}-{}-{} status:{:#x} version:{:#x}.", type,
           index, info.words[0], info.words[1], info.words[2], status, VORN_VERSION);
      return boardtable::HandleOf(*board);
    }
    // The failure is recorded before the search for an open board, and it stays recorded even if
    // that search finds a match.
    StoreLastError(type, static_cast<int>(index), status);
    GLOG(Level::error, "Open board failure, type:{},index:{}, status:{:#x}.Try to match opened board.",
         type, index, status);
    std::shared_ptr<ZunBoard> match;
    {
      // The search ignores the type, so a request with an unaccepted type can still get the handle
      // of an open board at that index. Copying the shared_ptr under the lock keeps the match
      // alive until its handle has been taken. The bound check skips the search for an index that
      // no family covers.
      std::lock_guard lock(boardtable::BoardTableMutex());
      if (index < total) match = boardtable::FindByGlobalIndex(static_cast<int>(index));
    }
    StoreLastError(type, static_cast<int>(index), status);
    GLOG(Level::error, "Open board, type:{} index:{} info:{}-{}-{} status:{:#x} version:{:#x}.", type,
         index, info.words[0], info.words[1], info.words[2], status, VORN_VERSION);
    return match ? boardtable::HandleOf(*match) : VORN_INVALID_HANDLE;
  });
}

// Closes the board, then removes it from the table whatever Close returned. A caller that gets 0
// because Close failed should not expect to retry with the same handle; the status is in the
// last-error record.
VORN_API int VORN_STDCALL VornClose(VORN_BOARD_HANDLE handle) {
  return Guarded(0, [&] {
    auto board = boardtable::LookupForClose(handle);
    if (!board) {
      GLOG(Level::error, "Close board, status:{:#x}.", VORN_STATUS_INVALID_HANDLE);
      return UnknownHandle();
    }
    int status = board->Close();
    GLOG(LevelOf(status), "Close board, type:{:#x} board:{} status:{:#x}.", board->BoardType(),
         board->Name(), status);
    // The result is fixed while the board is still held, because Finish reads its type and index.
    // The close log line above is likewise written before the log itself may be closed.
    int result = Finish(*board, status);
    {
      // Erasing and closing the log happen under one lock, so no open can append a board between
      // the two. The block ends before board.reset(), so a board destructor started by that reset
      // does not run with the table mutex held by this function.
      std::lock_guard lock(boardtable::BoardTableMutex());
      if (boardtable::Erase(handle)) zunlog::Close();
    }
    board.reset();  // the board object dies here when this was the last reference
    return result;
  });
}

// ---------------------------------------------------------------------------
// Configuration files and parameters.

VORN_API int VORN_STDCALL VornLoadConfigurationFromFile(VORN_BOARD_HANDLE handle, const char* path) {
  // This is the pattern of most handle exports: look up, one board call, one log line, Finish.
  // Finish leaves the last-error record alone on success, so an older failure stays readable until
  // it is reset or overwritten.
  return Guarded(0, [&] {
    // The macro declares `board` for the lines that follow, and its return leaves the lambda, not
    // the export itself. Guarded then hands that 0 to the caller.
    BOARD_OR_FAIL("Load configuration, status:{:#x}.", VORN_STATUS_INVALID_HANDLE);
    int status = board->LoadConfigurationFromFile(path);
    // fmt refuses a null C string, so a null path is logged as empty text. The board still
    // receives the null itself and decides the status.
    GLOG(LevelOf(status), "Load configuration, path:{}, status:{:#x}, board:{}.", path ? path : "",
         status, board->Name());
    return Finish(*board, status);
  });
}

VORN_API int VORN_STDCALL VornSaveConfigurationToFile(VORN_BOARD_HANDLE handle, const char* path) {
  return Guarded(0, [&] {
    BOARD_OR_FAIL("Save configuration, status:{:#x}.", VORN_STATUS_INVALID_HANDLE);
    int status = board->SaveConfigurationToFile(path);
    GLOG(LevelOf(status), "Save configuration, path:{}, status:{:#x}, board:{}.", path ? path : "",
         status, board->Name());
    return Finish(*board, status);
  });
}

// An id is first looked up among the board's parameters, and GetInfo of the board answers just the
// ids not found there. An id present in both is therefore served by the parameter.
VORN_API int VORN_STDCALL VornGetInfo(VORN_BOARD_HANDLE handle, unsigned id, int* value) {
  return Guarded(0, [&] {
    BOARD_OR_FAIL("Get info, id:{:#x} status:{:#x}.", id, VORN_STATUS_INVALID_HANDLE);
    // This check must come first because *value is written in the parameter branch and read by the
    // log line. A null pointer ends here with a stored status but no log line.
    if (!value) return Finish(*board, VORN_STATUS_INVALID_ARGUMENT);
    int status;
    if (ZunPrmBase* prm = board->PrmManager().FindParameter(id)) {
      // Parameters hold unsigned 32-bit values while the export returns int, so 0xFFFFFFFF reaches
      // the caller as -1. When the parameter read fails, the caller's variable is set to 0.
      uint32_t v = 0;
      status = prm->GetValue(&v);
      *value = status == VORN_STATUS_SUCCESS ? static_cast<int>(v) : 0;
    } else {
      status = board->GetInfo(id, value);
    }
    GLOG(LevelOf(status), "Get info, id:{:#x} value:{}, status:{:#x}, board:{}.", id, *value, status,
         board->Name());
    return Finish(*board, status);
  });
}

// Uses the same order as VornGetInfo, parameter first and board second, so reading and writing an
// id reach the same place. Keep the two in step. A negative value is converted for a parameter, -1
// becoming 0xFFFFFFFF, while the log shows it signed.
VORN_API int VORN_STDCALL VornSetInfo(VORN_BOARD_HANDLE handle, unsigned id, int value) {
  return Guarded(0, [&] {
    BOARD_OR_FAIL("Set info, id:{:#x} status:{:#x}.", id, VORN_STATUS_INVALID_HANDLE);
    int status;
    if (ZunPrmBase* prm = board->PrmManager().FindParameter(id))
      status = prm->SetValue(static_cast<uint32_t>(value), false);
    else
      status = board->SetInfo(id, value);
    GLOG(LevelOf(status), "Set info, id:{:#x} value:{}, status:{:#x}, board:{}.", id, value, status,
         board->Name());
    return Finish(*board, status);
  });
}

// The callback and context go to the board as given, with no null check here. The log line names
// just the event type, not the pointers.
VORN_API int VORN_STDCALL VornRegisterCallback(VORN_BOARD_HANDLE handle, unsigned eventType,
                                               VORN_CALLBACK callback, void* context) {
  return Guarded(0, [&] {
    BOARD_OR_FAIL("Register callback, event type:{:#x} status:{:#x}.", eventType,
                  VORN_STATUS_INVALID_HANDLE);
    int status = board->RegisterCallback(eventType, callback, context);
    GLOG(LevelOf(status), "Register callback, event type:{:#x}, status:{:#x}, board:{}.", eventType,
         status, board->Name());
    return Finish(*board, status);
  });
}

VORN_API int VORN_STDCALL VornUnRegisterCallback(VORN_BOARD_HANDLE handle, unsigned eventType) {
  return Guarded(0, [&] {
    BOARD_OR_FAIL("Unregister callback, event type:{:#x} status:{:#x}.", eventType,
                  VORN_STATUS_INVALID_HANDLE);
    int status = board->UnRegisterCallback(eventType);
    GLOG(LevelOf(status), "Unregister callback, event type:{:#x}, status:{:#x}, board:{}.", eventType,
         status, board->Name());
    return Finish(*board, status);
  });
}

VORN_API int VORN_STDCALL VornStartGrab(VORN_BOARD_HANDLE handle, int imageCount) {
  return Guarded(0, [&] {
    BOARD_OR_FAIL("Start grab image, image count:{} status:{:#x}.", imageCount,
                  VORN_STATUS_INVALID_HANDLE);
    // Declared outside the block so that the log line and Finish run after StartLock has been
    // released, which keeps logging out of the serialised section.
    int status;
    {
      // Starts of all boards are serialised; callbacks fired during the start
      // must not call VornStartGrab, VornClose or the open functions. A grab
      // that waits for its end releases the lock before it waits.
      boardtable::StartLock lock;
      status = board->StartGrab(imageCount);
    }
    GLOG(LevelOf(status), "Start grab image, image count:{}, status:{:#x}, board:{}.", imageCount,
         status, board->Name());
    return Finish(*board, status);
  });
}

// Shell for exports without arguments beyond the handle.
#define SIMPLE_EXPORT(Export, Operation, Text)                                           \
  VORN_API int VORN_STDCALL Export(VORN_BOARD_HANDLE handle) {                           \
    return Guarded(0, [&] {                                                              \
      BOARD_OR_FAIL(Text ", status:{:#x}.", VORN_STATUS_INVALID_HANDLE);                 \
      int status = board->Operation();                                                   \
      GLOG(LevelOf(status), Text ", status:{:#x}, board:{}.", status, board->Name());   \
      return Finish(*board, status);                                                     \
    });                                                                                  \
  }

// Text is joined to the rest of the format by literal concatenation, so it must be a string
// literal, not a variable. These shells take no StartLock, so a stop is not held up here by
// another board's start.
SIMPLE_EXPORT(VornStopGrab, StopGrab, "Stop grab image")
SIMPLE_EXPORT(VornWaitGrab, WaitGrab, "Wait grab image")
SIMPLE_EXPORT(VornClearGrab, ClearGrab, "Clear grab image")

// ---------------------------------------------------------------------------
// Buffers.

VORN_API int VORN_STDCALL VornGetBufferAddress(VORN_BOARD_HANDLE handle, int index, void** address) {
  return Guarded(0, [&] {
    BOARD_OR_FAIL("Get buffer address, index:{} status:{:#x}.", index, VORN_STATUS_INVALID_HANDLE);
    int status = board->GetBufferAddress(index, address);
    GLOG(LevelOf(status), "Get buffer address, index:{}, status:{:#x}, board:{}.", index, status,
         board->Name());
    return Finish(*board, status);
  });
}

// The address is not part of the log line, so the log shows which index was set but not to what
// memory.
VORN_API int VORN_STDCALL VornSetBufferAddress(VORN_BOARD_HANDLE handle, int index, void* address) {
  return Guarded(0, [&] {
    BOARD_OR_FAIL("Set buffer address, index:{} status:{:#x}.", index, VORN_STATUS_INVALID_HANDLE);
    int status = board->SetBufferAddress(index, address);
    GLOG(LevelOf(status), "Set buffer address, index:{} status:{:#x} board:{}.", index, status,
         board->Name());
    return Finish(*board, status);
  });
}

// Unlike the plain address exports, the two bus address exports leave the board name out of their
// log lines. With several boards open, the last-error record is what ties a failure to a board.
VORN_API int VORN_STDCALL VornGetBufferBusAddress(VORN_BOARD_HANDLE handle, int index,
                                                  VORN_BUS_ADDRESS* out) {
  return Guarded(0, [&] {
    BOARD_OR_FAIL("Get buffer bus address, index:{} status:{:#x}.", index, VORN_STATUS_INVALID_HANDLE);
    int status = board->GetBufferBusAddress(index, out);
    GLOG(LevelOf(status), "Get buffer bus address, index:{} status:{:#x}.", index, status);
    return Finish(*board, status);
  });
}

VORN_API int VORN_STDCALL VornSetBufferBusAddress(VORN_BOARD_HANDLE handle, int index,
                                                  uint64_t busAddress, uint64_t size) {
  return Guarded(0, [&] {
    BOARD_OR_FAIL("Set buffer bus address, index:{} status:{:#x}.", index, VORN_STATUS_INVALID_HANDLE);
    int status = board->SetBufferBusAddress(index, busAddress, size);
    GLOG(LevelOf(status), "Set buffer bus address, index:{} status:{:#x}.", index, status);
    return Finish(*board, status);
  });
}

// Called per frame, so the record goes through GLOG_FRAME. Its format must be a literal, and a
// mismatch between placeholders and arguments fails the build. The unknown-handle line still uses
// the ordinary GLOG.
VORN_API int VORN_STDCALL VornGetBufferStatus(VORN_BOARD_HANDLE handle, int index,
                                              VORN_BUFFER_STATUS* out) {
  return Guarded(0, [&] {
    BOARD_OR_FAIL("Get buffer status, index:{} status:{:#x}.", index, VORN_STATUS_INVALID_HANDLE);
    int status = board->GetBufferStatus(index, out);
    GLOG_FRAME(LevelOf(status), "Get buffer status, index:{}, status:{:#x}, board:{}.", index, status,
         board->Name());
    return Finish(*board, status);
  });
}

// The unknown-handle line has the same text as in VornGetBufferStatus; the -ex mark appears only
// once a board was found.
VORN_API int VORN_STDCALL VornGetBufferStatusEx(VORN_BOARD_HANDLE handle, int index,
                                                VORN_BUFFER_STATUS_EX* out) {
  return Guarded(0, [&] {
    BOARD_OR_FAIL("Get buffer status, index:{} status:{:#x}.", index, VORN_STATUS_INVALID_HANDLE);
    int status = board->GetBufferStatusEx(index, out);
    GLOG_FRAME(LevelOf(status), "Get buffer status-ex, index:{}, status:{:#x}, board:{}.", index, status,
         board->Name());
    return Finish(*board, status);
  });
}

VORN_API int VORN_STDCALL VornReleaseBuffer(VORN_BOARD_HANDLE handle, int index) {
  return Guarded(0, [&] {
    BOARD_OR_FAIL("Release buffer, index:{} status:{:#x}.", index, VORN_STATUS_INVALID_HANDLE);
    int status = board->ReleaseBuffer(index);
    GLOG_FRAME(LevelOf(status), "Release buffer, index:{}, status:{:#x}, board:{}.", index, status,
         board->Name());
    return Finish(*board, status);
  });
}

// ---------------------------------------------------------------------------
// Status, serial port, frame rate.

VORN_API int VORN_STDCALL VornGetCameraStatus(VORN_BOARD_HANDLE handle, unsigned* cameraStatus) {
  return Guarded(0, [&] {
    BOARD_OR_FAIL("Get camera status, status:{:#x}.", VORN_STATUS_INVALID_HANDLE);
    int status = board->GetCameraStatus(cameraStatus);
    GLOG(LevelOf(status), "Get camera status, status:{:#x}, board:{}.", status, board->Name());
    // The status word is logged only after a successful call and with a non-null pointer, so the
    // line never dereferences null or shows a value from a failed call.
    if (status == VORN_STATUS_SUCCESS && cameraStatus)
      GLOG(Level::info, "Camera status: {:#x}, board:{}.", *cameraStatus, board->Name());
    return Finish(*board, status);
  });
}

// Copies out the last-error record and can clear it. The record is read before anything else, so
// an exception raised later in the body cannot replace the value being reported. The lambda
// returns 0 only because Guarded needs a result type.
VORN_API void VORN_STDCALL VornGetLastError(VORN_LAST_ERROR* out, int reset) {
  Guarded(0, [&] {
    VORN_LAST_ERROR current = LoadLastError();
    GLOG(Level::info, "Get last error, type:{:#x} index:{} error: {:#x}", current.type, current.index,
         current.status);
    // Without an output pointer the function stops here, so the reset request is ignored too and
    // the recorded failure is kept.
    if (!out) return 0;
    *out = current;
    // Only the low byte of reset counts: 1 clears the record, 0x100 does not. Clearing writes type
    // -1 and index 0 with the success status.
    if (reset & 0xFF) StoreLastError(-1, 0, VORN_STATUS_SUCCESS);
    return 0;
  });
}

VORN_API int VORN_STDCALL VornGetSerialPort(VORN_BOARD_HANDLE handle, int* port) {
  return Guarded(0, [&] {
    BOARD_OR_FAIL("Get serail port, status:{:#x}.", VORN_STATUS_INVALID_HANDLE);
    int status = board->GetSerialPort(port);
    GLOG(LevelOf(status), "Get serail port, status:{:#x}, board: {}.", status, board->Name());
    return Finish(*board, status);
  });
}

// A null rate is logged as 0.0, so that figure in the log can also mean that no output pointer was
// given.
VORN_API int VORN_STDCALL VornGetFrameRate(VORN_BOARD_HANDLE handle, double* rate) {
  return Guarded(0, [&] {
    BOARD_OR_FAIL("Get frame rate, status:{:#x}.", VORN_STATUS_INVALID_HANDLE);
    int status = board->GetFrameRate(rate);
    GLOG(LevelOf(status), "Get frame rate, {} , status:{:#x}, board:{}.", rate ? *rate : 0.0, status,
         board->Name());
    return Finish(*board, status);
  });
}

// ---------------------------------------------------------------------------
// CoaXPress UART and asynchronous register access: no board line.

VORN_API int VORN_STDCALL VornReadCXPUart(VORN_BOARD_HANDLE handle, char* buffer, unsigned* length) {
  // The UART exports and the two after them write no log line once the handle is known. A failure
  // of the board call shows up only as the 0 result and the last-error record.
  return Guarded(0, [&] {
    BOARD_OR_FAIL("Read CXP uart, status:{:#x}.", VORN_STATUS_INVALID_HANDLE);
    return Finish(*board, board->ReadCXPUart(buffer, length));
  });
}

VORN_API int VORN_STDCALL VornWriteCXPUart(VORN_BOARD_HANDLE handle, const char* data, unsigned length) {
  return Guarded(0, [&] {
    BOARD_OR_FAIL("Write CXP uart, status:{:#x}.", VORN_STATUS_INVALID_HANDLE);
    return Finish(*board, board->WriteCXPUart(data, length));
  });
}

VORN_API int VORN_STDCALL VornWaitCXPUart(VORN_BOARD_HANDLE handle, unsigned timeoutMs) {
  return Guarded(0, [&] {
    BOARD_OR_FAIL("Wait CXP Uart, status:{:#x}.", VORN_STATUS_INVALID_HANDLE);
    return Finish(*board, board->WaitCXPUart(timeoutMs));
  });
}

VORN_API int VORN_STDCALL VornRegisterAsyncStart(VORN_BOARD_HANDLE handle) {
  return Guarded(0, [&] {
    BOARD_OR_FAIL("VornRegisterAsyncStart, status:{:#x}.", VORN_STATUS_INVALID_HANDLE);
    return Finish(*board, board->RegisterAsyncStart());
  });
}

VORN_API int VORN_STDCALL VornRegisterSync(VORN_BOARD_HANDLE handle) {
  return Guarded(0, [&] {
    BOARD_OR_FAIL("VornRegisterSync, status:{:#x}.", VORN_STATUS_INVALID_HANDLE);
    return Finish(*board, board->RegisterSync());
  });
}

// ---------------------------------------------------------------------------
// Register access.

VORN_API int VORN_STDCALL VornWriteRegister(VORN_BOARD_HANDLE handle, unsigned address, unsigned value) {
  return Guarded(0, [&] {
    BOARD_OR_FAIL("Write register, status:{:#x}.", VORN_STATUS_INVALID_HANDLE);
    int status = board->WriteRegister(address, value);
    GLOG(LevelOf(status), "VornWriteRegister, addr:{:#x}, data:{:#x}, status:{:#x}, board: {}.", address,
         value, status, board->Name());
    return Finish(*board, status);
  });
}

// Its log line also begins with VornWriteRegister; the bar field is what tells it apart from the
// plain form. Here addr is the offset within that bar.
VORN_API int VORN_STDCALL VornWriteRegisterByBar(VORN_BOARD_HANDLE handle, unsigned bar, unsigned offset,
                                                 unsigned value) {
  return Guarded(0, [&] {
    BOARD_OR_FAIL("Write register, status:{:#x}.", VORN_STATUS_INVALID_HANDLE);
    int status = board->WriteRegisterByBar(bar, offset, value);
    GLOG(LevelOf(status), "VornWriteRegister, bar:{}, addr:{:#x}, data:{:#x}, status:{:#x}, board: {}.",
         bar, offset, value, status, board->Name());
    return Finish(*board, status);
  });
}

VORN_API int VORN_STDCALL VornWriteRegisterByBarAsync(VORN_BOARD_HANDLE handle, unsigned bar,
                                                      unsigned offset, unsigned value) {
  return Guarded(0, [&] {
    BOARD_OR_FAIL("VornWriteRegisterByBarAsync, status:{:#x}.", VORN_STATUS_INVALID_HANDLE);
    int status = board->WriteRegisterByBarAsync(bar, offset, value);
    GLOG(LevelOf(status),
         "VornWriteRegisterAsync, bar:{}, addr:{:#x}, data:{:#x}, status:{:#x}, board: {}.", bar, offset,
         value, status, board->Name());
    return Finish(*board, status);
  });
}

// A null value pointer is logged as data 0x0, the same as a register that really reads zero. The
// status in the same line is needed to tell them apart.
VORN_API int VORN_STDCALL VornReadRegister(VORN_BOARD_HANDLE handle, unsigned address, unsigned* value) {
  return Guarded(0, [&] {
    BOARD_OR_FAIL("Read register, status:{:#x}.", VORN_STATUS_INVALID_HANDLE);
    int status = board->ReadRegister(address, value);
    GLOG(LevelOf(status), "VornReadRegister, addr:{:#x}, data:{:#x}, status:{:#x}, board: {}.", address,
         value ? *value : 0u, status, board->Name());
    return Finish(*board, status);
  });
}

VORN_API int VORN_STDCALL VornReadRegisterByBar(VORN_BOARD_HANDLE handle, unsigned bar, unsigned offset,
                                                unsigned* value) {
  return Guarded(0, [&] {
    BOARD_OR_FAIL("Read register, status:{:#x}.", VORN_STATUS_INVALID_HANDLE);
    int status = board->ReadRegisterByBar(bar, offset, value);
    GLOG(LevelOf(status), "VornReadRegister, bar:{}, addr:{:#x}, data:{:#x}, status:{:#x}, board: {}.",
         bar, offset, value ? *value : 0u, status, board->Name());
    return Finish(*board, status);
  });
}

VORN_API int VORN_STDCALL VornReadRegisterByBarAsync(VORN_BOARD_HANDLE handle, unsigned bar,
                                                     unsigned offset, unsigned* value) {
  return Guarded(0, [&] {
    BOARD_OR_FAIL("VornReadRegisterByBarAsync, status:{:#x}.", VORN_STATUS_INVALID_HANDLE);
    // The log line below shows *value as it stands right after this call returns.
    int status = board->ReadRegisterByBarAsync(bar, offset, value);
    GLOG(LevelOf(status),
         "VornReadRegisterAsync, bar:{}, addr:{:#x}, data:{:#x}, status:{:#x}, board: {}.", bar, offset,
         value ? *value : 0u, status, board->Name());
    return Finish(*board, status);
  });
}

// ---------------------------------------------------------------------------
// Camera Link grab preparation and CoaXPress central line.

VORN_API int VORN_STDCALL VornPrepareGrab(VORN_BOARD_HANDLE handle) {
  return Guarded(0, [&] {
    BOARD_OR_FAIL("VornPrepareGrab, status:{:#x}.", VORN_STATUS_INVALID_HANDLE);
    // The refusal bypasses Finish and stores type -1 and index 0, so the last-error record does
    // not say which board was asked. PrepareGrab is reached only on Camera Link boards.
    if (!board->IsCameraLinkBoard()) {
      StoreLastError(-1, 0, VORN_STATUS_NOT_SUPPORTED);
      GLOG(Level::error, "VornPrepareGrab, not cl board, status:{:#x}.", VORN_STATUS_NOT_SUPPORTED);
      return 0;
    }
    int status = board->PrepareGrab();
    GLOG(LevelOf(status), "VornPrepareGrab, status:{:#x}, board: {}.", status, board->Name());
    return Finish(*board, status);
  });
}

// The calling convention is VORN_CDECL, unlike the VORN_STDCALL exports around it. On 32-bit x86 a
// caller's declaration must match, or the stack is left unbalanced.
VORN_API int VORN_CDECL VornGetCentralLine(VORN_BOARD_HANDLE handle, unsigned* id, void* info,
                                           unsigned* count) {
  return Guarded(0, [&] {
    BOARD_OR_FAIL("VornGetCentralLine, status:{:#x}.", VORN_STATUS_INVALID_HANDLE);
    // One null pointer among the three is enough to skip the board call. The status then takes the
    // normal route through the log and Finish, so this failure is recorded with the board's type
    // and index.
    int status = (!id || !info || !count) ? VORN_STATUS_NULL_POINTER : board->GetCentralLine(id, info, count);
    // fmt does not accept the x format for a void pointer, hence the cast to an integer. The null
    // guards are needed because this line also runs after the null-pointer status.
    GLOG(LevelOf(status), "VornGetCentralLine, id:{:#x}, info:{:#x}, cnt:{:#x}, status:{:#x}, board: {}.",
         id ? *id : 0u, reinterpret_cast<uintptr_t>(info), count ? *count : 0u, status, board->Name());
    return Finish(*board, status);
  });
}

// ---------------------------------------------------------------------------

void LibraryDetach() {
  // The attached state is switched off before the boards are torn down, so code that consults it
  // during their destruction already sees the library as detaching.
  SetLibraryAttached(false);
  // The boards are moved out of the table first, so their destructors run on this local list.
  // Resetting one by one fixes the order of destruction, which clearing a container would not
  // promise. A board with another holder outlives its reset.
  auto boards = boardtable::TakeAll();
  for (auto& b : boards) b.reset();  // in table order
  boards.clear();
  boards.shrink_to_fit();
  // Must come before FreeImage is shut down, so that boards still being released finish while it
  // is available.
  boardtable::JoinReleasedBoards();  // boards closed from callbacks
  // The exchange reads and clears the flag in one step, so two overlapping detaches cannot both
  // de-initialise FreeImage.
  if (g_freeImageInitialised.exchange(false)) FreeImage_DeInitialise();
}
