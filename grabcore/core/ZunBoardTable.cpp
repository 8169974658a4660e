#include "ZunBoardTable.h"

#include <utility>

#include "ZunBoard.h"

namespace boardtable {
namespace {

std::mutex g_guard;  // short table guard, never held across a board operation
std::vector<std::shared_ptr<ZunBoard>> g_table;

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
  for (const auto& b : g_table)
    if (HandleOf(*b) == handle) return b;
  return nullptr;
}

void Append(std::shared_ptr<ZunBoard> board) {
  std::lock_guard lock(g_guard);
  g_table.push_back(std::move(board));
}

bool Erase(VORN_BOARD_HANDLE handle) {
  std::shared_ptr<ZunBoard> erased;  // destroyed outside the guard
  std::lock_guard lock(g_guard);
  for (auto it = g_table.begin(); it != g_table.end(); ++it) {
    if (HandleOf(**it) == handle) {
      erased = std::move(*it);
      g_table.erase(it);
      break;
    }
  }
  return g_table.empty();
}

std::shared_ptr<ZunBoard> FindByGlobalIndex(int index) {
  std::lock_guard lock(g_guard);
  std::shared_ptr<ZunBoard> match;
  for (const auto& b : g_table)
    if (b->BoardIndex() == index) match = b;
  return match;
}

size_t Size() {
  std::lock_guard lock(g_guard);
  return g_table.size();
}

std::vector<std::shared_ptr<ZunBoard>> TakeAll() {
  std::lock_guard lock(g_guard);
  return std::exchange(g_table, {});
}

}  // namespace boardtable
