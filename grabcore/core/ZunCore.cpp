/*
 * Maps one board index, running across all families, onto the board families, and holds the small
 * process-wide records that go with it. Each count or name request first refreshes the counts from
 * the current family table, then answers from those counts. The table and the last error have a
 * mutex each, while the counts and the attached flag are atomics.
 */
#include "ZunCore.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

namespace {

std::atomic<bool> g_attached{true};

// Counts of the three families, refreshed at the start of every count, name
// and open call.
std::array<std::atomic<unsigned>, 3> g_counts{};

std::mutex g_familiesMutex;
std::span<const ZunBoardFamily> g_families;
bool g_familiesOverridden = false;

std::mutex g_lastErrorMutex;
VORN_LAST_ERROR g_lastError{-1, 0, VORN_STATUS_SUCCESS};

// The second kind of Tarsel device is only counted and named; it has no boards.
constexpr unsigned kSecondTarselCount = 0;

}  // namespace

// The span doesn't own its entries, so the caller's table must outlive its use here. Counts drop
// to 0 until the next refresh.
void SetBoardFamilies(std::span<const ZunBoardFamily> families) {
  std::lock_guard lock(g_familiesMutex);
  g_families = families;
  g_familiesOverridden = !families.empty();
  for (auto& c : g_counts) c = 0;
}

std::span<const ZunBoardFamily> BoardFamilies() {
  std::lock_guard lock(g_familiesMutex);
  return g_familiesOverridden ? g_families : DefaultBoardFamilies();
}

unsigned RefreshBoardList() {
  auto families = BoardFamilies();
  unsigned total = 0;
  for (size_t f = 0; f < g_counts.size(); ++f) {
    // A family missing from a shorter table, or one without a count function, counts as 0 boards.
    unsigned n = f < families.size() && families[f].countBoards ? families[f].countBoards() : 0;
    g_counts[f] = n;
    total += n;
  }
  return total;
}

unsigned FamilyBoardCount(unsigned family) { return family < g_counts.size() ? g_counts[family].load() : 0; }

int GetBoardCountByType(int type, unsigned* count) {
  if (!count) return VORN_STATUS_INVALID_ARGUMENT;
  unsigned openable = RefreshBoardList();
  switch (type) {
    case VORN_BOARD_TYPE_ALL: *count = openable + kSecondTarselCount; return VORN_STATUS_SUCCESS;
    case VORN_BOARD_TYPE_TARSEL_SECOND: *count = kSecondTarselCount; return VORN_STATUS_SUCCESS;
    case VORN_BOARD_TYPE_OPENABLE: *count = openable; return VORN_STATUS_SUCCESS;
    // An unknown type still sets the count to 0 besides returning the error.
    default: *count = 0; return VORN_STATUS_INVALID_ARGUMENT;
  }
}

int GetBoardNameByType(int type, unsigned index, char* name, unsigned* size) {
  if (!size) return VORN_STATUS_INVALID_ARGUMENT;
  RefreshBoardList();
  if (type != VORN_BOARD_TYPE_ALL && type != VORN_BOARD_TYPE_OPENABLE)
    return VORN_STATUS_INVALID_ARGUMENT;  // the second Tarsel kind has no boards to name
  auto families = BoardFamilies();
  unsigned base = 0;
  for (size_t f = 0; f < g_counts.size(); ++f) {
    unsigned n = g_counts[f];
    // With counts 2, 1 and 3, index 4 passes bases 0 and 2 and lands in the third family at base
    // 3, as its board 1. An empty family never matches, so its table entry isn't touched.
    if (index < base + n)
      return families[f].boardName ? families[f].boardName(index - base, name, size)
                                   : VORN_STATUS_INVALID_ARGUMENT;
    base += n;
  }
  return VORN_STATUS_INVALID_ARGUMENT;
}

int CopyBoardName(const char* stored, char* name, unsigned* size) {
  if (!size || !name) return VORN_STATUS_INVALID_ARGUMENT;
  size_t length = std::strlen(stored);
  // The terminator needs a byte too: a 3-character name with size 3 fails, and the size becomes 4
  // for the retry.
  bool fits = length < *size;
  *size = static_cast<unsigned>(length + 1);
  if (!fits) return VORN_STATUS_BUFFER_TOO_SMALL;
  std::memcpy(name, stored, length + 1);
  return VORN_STATUS_SUCCESS;
}

bool IsLibraryAttached() { return g_attached.load(); }
void SetLibraryAttached(bool attached) { g_attached = attached; }

void StoreLastError(int type, int index, int status) {
  // One lock covers all three fields, so a reader never sees a mix of two errors.
  std::lock_guard lock(g_lastErrorMutex);
  g_lastError = {type, index, status};
}

VORN_LAST_ERROR LoadLastError() {
  std::lock_guard lock(g_lastErrorMutex);
  return g_lastError;
}
