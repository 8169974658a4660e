#include "ZunBoardTable.h"

#include <algorithm>
#include <utility>

#include "ZunBoard.h"

namespace boardtable {
namespace {

struct Entry {
  std::shared_ptr<ZunBoard> board;
  bool closing = false;  // VornClose has begun; erased once the board's Close returns
};

std::mutex g_guard;  // short table guard, never held across a board operation
std::vector<Entry> g_table;

Entry* FindLocked(VORN_BOARD_HANDLE handle) {
  for (auto& e : g_table)
    if (HandleOf(*e.board) == handle) return &e;
  return nullptr;
}

}  // namespace

std::mutex& BoardTableMutex() {
  static std::mutex mutex;
  return mutex;
}

VORN_BOARD_HANDLE HandleOf(const ZunBoard& board) {
  return const_cast<void*>(static_cast<const void*>(&board));
}

std::shared_ptr<ZunBoard> Lookup(VORN_BOARD_HANDLE handle) {
  std::lock_guard lock(g_guard);
  Entry* e = FindLocked(handle);
  return e ? e->board : nullptr;
}

std::shared_ptr<ZunBoard> LookupForClose(VORN_BOARD_HANDLE handle) {
  std::lock_guard lock(g_guard);
  Entry* e = FindLocked(handle);
  if (!e) return nullptr;
  e->closing = true;
  return e->board;
}

void Append(std::shared_ptr<ZunBoard> board) {
  std::lock_guard lock(g_guard);
  g_table.push_back({std::move(board)});
}

bool Erase(VORN_BOARD_HANDLE handle) {
  std::shared_ptr<ZunBoard> erased;  // destroyed outside the guard
  std::lock_guard lock(g_guard);
  auto it = std::find_if(g_table.begin(), g_table.end(),
                         [&](const Entry& e) { return HandleOf(*e.board) == handle; });
  if (it != g_table.end()) {
    erased = std::move(it->board);
    g_table.erase(it);
  }
  return g_table.empty();
}

std::shared_ptr<ZunBoard> FindByGlobalIndex(int index) {
  std::lock_guard lock(g_guard);
  std::shared_ptr<ZunBoard> match;
  for (const auto& e : g_table)
    if (!e.closing && e.board->BoardIndex() == index) match = e.board;
  return match;
}

size_t Size() {
  std::lock_guard lock(g_guard);
  return g_table.size();
}

std::vector<std::shared_ptr<ZunBoard>> TakeAll() {
  std::vector<Entry> taken;
  {
    std::lock_guard lock(g_guard);
    taken = std::exchange(g_table, {});
  }
  std::vector<std::shared_ptr<ZunBoard>> boards;
  for (auto& e : taken) boards.push_back(std::move(e.board));
  return boards;
}

}  // namespace boardtable
