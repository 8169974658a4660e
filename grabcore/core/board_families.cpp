// The board families in global index order. A family that is not built yet
// counts zero boards.
#include "ZunCore.h"
#include "cl_family.h"

namespace {

unsigned NoBoards() { return 0; }

}  // namespace

// Families built in their own folders.
unsigned CxpCountBoards();
int CxpBoardName(unsigned index, char* name, unsigned* size);
std::shared_ptr<ZunBoard> CxpCreateBoard();

namespace {

const ZunBoardFamily kFamilies[] = {
    {"Camera Link", ClCountBoards, ClBoardName, ClCreateBoard, false},
    {"CoaXPress", CxpCountBoards, CxpBoardName, CxpCreateBoard, false},
    {"10-GigE Vision", NoBoards, nullptr, nullptr, true},
};

}  // namespace

std::span<const ZunBoardFamily> DefaultBoardFamilies() { return kFamilies; }
