#include "ZunBoardTable.h"

#include <algorithm>
#include <atomic>
#include <list>
#include <thread>
#include <utility>

#include "ZunBoard.h"
#include "ZunCallback.h"

namespace boardtable {
namespace {

struct Entry {
  std::shared_ptr<ZunBoard> board;
  bool closing = false;  // VornClose has begun; erased once the board's Close returns
};

// A thread that destroys one board released on a callback thread.
struct Release {
  std::thread thread;
  std::atomic<bool> done{false};
};

struct Table {
  std::mutex mutex;  // the board-table mutex
  std::mutex guard;  // short table guard, never held across a board operation
  std::vector<Entry> entries;
  std::mutex releaseLock;
  std::list<Release> releases;
};

// Built on first use and never destroyed: at process exit the static
// destructors run before the library's unload, which still empties the table.
Table& T() {
  static Table* table = new Table;
  return *table;
}

thread_local StartLock* t_startLock = nullptr;

Entry* FindLocked(VORN_BOARD_HANDLE handle) {
  for (auto& e : T().entries)
    if (HandleOf(*e.board) == handle) return &e;
  return nullptr;
}

// Joins the release threads that have finished; the caller holds releaseLock.
void ReapFinishedLocked() {
  auto& releases = T().releases;
  for (auto it = releases.begin(); it != releases.end();) {
    if (!it->done) {
      ++it;
      continue;
    }
    it->thread.join();
    it = releases.erase(it);
  }
}

void ReleaseBoard(std::shared_ptr<ZunBoard> board) {
  if (!ZunCallbackScope::Active()) return;  // `board` dies here
  Table& t = T();
  std::lock_guard lock(t.releaseLock);
  ReapFinishedLocked();
  Release& r = t.releases.emplace_back();
  r.thread = std::thread([&r, board = std::move(board)]() mutable {
    board.reset();
    r.done = true;
  });
}

}  // namespace

std::mutex& BoardTableMutex() { return T().mutex; }

VORN_BOARD_HANDLE HandleOf(const ZunBoard& board) {
  return const_cast<void*>(static_cast<const void*>(&board));
}

std::shared_ptr<ZunBoard> Lookup(VORN_BOARD_HANDLE handle) {
  std::lock_guard lock(T().guard);
  Entry* e = FindLocked(handle);
  return e ? e->board : nullptr;
}

std::shared_ptr<ZunBoard> LookupForClose(VORN_BOARD_HANDLE handle) {
  std::lock_guard lock(T().guard);
  Entry* e = FindLocked(handle);
  if (!e) return nullptr;
  e->closing = true;
  return e->board;
}

void Append(std::shared_ptr<ZunBoard> board) {
  // Every reference handed out shares this one's count; when it ends, the
  // family's own reference goes through ReleaseBoard.
  ZunBoard* raw = board.get();
  std::shared_ptr<ZunBoard> entry(raw, [owner = std::move(board)](ZunBoard*) mutable {
    ReleaseBoard(std::move(owner));
  });
  std::lock_guard lock(T().guard);
  T().entries.push_back({std::move(entry)});
}

bool Erase(VORN_BOARD_HANDLE handle) {
  std::shared_ptr<ZunBoard> erased;  // destroyed outside the guard
  std::lock_guard lock(T().guard);
  auto& entries = T().entries;
  auto it = std::find_if(entries.begin(), entries.end(),
                         [&](const Entry& e) { return HandleOf(*e.board) == handle; });
  if (it != entries.end()) {
    erased = std::move(it->board);
    entries.erase(it);
  }
  return entries.empty();
}

std::shared_ptr<ZunBoard> FindByGlobalIndex(int index) {
  std::lock_guard lock(T().guard);
  std::shared_ptr<ZunBoard> match;
  for (const auto& e : T().entries)
    if (!e.closing && e.board->BoardIndex() == index) match = e.board;
  return match;
}

size_t Size() {
  std::lock_guard lock(T().guard);
  return T().entries.size();
}

std::vector<std::shared_ptr<ZunBoard>> TakeAll() {
  std::vector<Entry> taken;
  {
    std::lock_guard lock(T().guard);
    taken = std::exchange(T().entries, {});
  }
  std::vector<std::shared_ptr<ZunBoard>> boards;
  for (auto& e : taken) boards.push_back(std::move(e.board));
  return boards;
}

void JoinReleasedBoards() {
  std::list<Release> releases;
  {
    std::lock_guard lock(T().releaseLock);
    releases.splice(releases.end(), T().releases);
  }
  for (auto& r : releases) r.thread.join();
}

StartLock::StartLock() : lock_(T().mutex), outer_(t_startLock) { t_startLock = this; }

StartLock::~StartLock() { t_startLock = outer_; }

void ReleaseStartLock() {
  if (t_startLock && t_startLock->lock_.owns_lock()) t_startLock->lock_.unlock();
}

}  // namespace boardtable
