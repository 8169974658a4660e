// The process-wide table of opened boards. The handle a caller holds is the
// address of the board object; a lookup returns a temporary shared reference
// so that a board closed meanwhile lives until the call ends.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "Grabcore.h"

class ZunBoard;

namespace boardtable {

std::shared_ptr<ZunBoard> Lookup(VORN_BOARD_HANDLE handle);
// Lookup for VornClose: also marks the entry as closing, so the open's
// fallback match no longer hands out a handle that is about to go stale.
std::shared_ptr<ZunBoard> LookupForClose(VORN_BOARD_HANDLE handle);
VORN_BOARD_HANDLE HandleOf(const ZunBoard& board);

// The non-recursive board-table mutex: serialises appends, erases, the open's
// fallback scan, the logger close and the start of every board's grab.
std::mutex& BoardTableMutex();

// These take the short table guard; the caller holds BoardTableMutex().
// The board dies when the last reference goes, on that thread, unless that
// thread is running one of the program's callbacks: a board joins its own
// threads when it dies, so there it is handed to a thread of its own.
void Append(std::shared_ptr<ZunBoard> board);
// Erases the first entry of that address; true when the table is now empty.
bool Erase(VORN_BOARD_HANDLE handle);
// Last board in table order whose recorded global index is `index` and
// whose close has not begun.
std::shared_ptr<ZunBoard> FindByGlobalIndex(int index);
size_t Size();
// Takes every entry out of the table (library unload).
std::vector<std::shared_ptr<ZunBoard>> TakeAll();
// Waits until every board handed to a thread of its own is gone (unload).
void JoinReleasedBoards();

// VornStartGrab holds BoardTableMutex() around the board's start through
// one of these; a grab that waits for its end lets it go first
// (ReleaseStartLock), so other boards open, close and grab meanwhile.
class StartLock {
 public:
  StartLock();
  ~StartLock();
  StartLock(const StartLock&) = delete;
  StartLock& operator=(const StartLock&) = delete;

 private:
  friend void ReleaseStartLock();
  std::unique_lock<std::mutex> lock_;
  StartLock* outer_;
};
// Releases the calling thread's StartLock, if it holds one.
void ReleaseStartLock();

}  // namespace boardtable

// Library unload: attached flag off, boards released in table order, image
// library released. The module's destructor calls it.
void LibraryDetach();
