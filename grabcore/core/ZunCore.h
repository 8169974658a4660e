// Process-wide state of the library that the board families use: the board
// family table and counts, the attached flag and the last-error record.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "Grabcore.h"

class ZunBoard;

// One board family in the global board index: Camera Link boards first, then
// CoaXPress, then 10-GigE Vision.
struct ZunBoardFamily {
  const char* name;
  // Refreshes the family's device list under its own lock and counts it.
  unsigned (*countBoards)();
  // Name of family board `index` with the shared name contract (size in/out).
  int (*boardName)(unsigned index, char* name, unsigned* size);
  std::shared_ptr<ZunBoard> (*createBoard)();
  // true: Open gets the caller's type (10-GigE Vision); false: type 2.
  bool passCallerType;
};

// The families in index order (board_families.cpp).
std::span<const ZunBoardFamily> DefaultBoardFamilies();
// Replaces the family table (tests); an empty span restores the default one.
void SetBoardFamilies(std::span<const ZunBoardFamily> families);
std::span<const ZunBoardFamily> BoardFamilies();

// Refreshes every family's count (in index order) and returns the total.
unsigned RefreshBoardList();
// Last refreshed count of family f (0 CL, 1 CXP, 2 NLG).
unsigned FamilyBoardCount(unsigned family);

int GetBoardCountByType(int type, unsigned* count);
int GetBoardNameByType(int type, unsigned index, char* name, unsigned* size);
// The shared board-name contract: copies `stored` when it fits.
int CopyBoardName(const char* stored, char* name, unsigned* size);

// Cleared at unload: no callback is invoked and no logger created afterwards.
bool IsLibraryAttached();
void SetLibraryAttached(bool attached);

void StoreLastError(int type, int index, int status);
VORN_LAST_ERROR LoadLastError();
