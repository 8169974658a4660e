// The board families in global index order.
#include "ZunCore.h"
#include "cl_family.h"

// Families built in their own folders.
unsigned CxpCountBoards();
int CxpBoardName(unsigned index, char* name, unsigned* size);
std::shared_ptr<ZunBoard> CxpCreateBoard();
unsigned NlgCountBoards();
int NlgBoardName(unsigned index, char* name, unsigned* size);
std::shared_ptr<ZunBoard> NlgCreateBoard();

namespace {

const ZunBoardFamily kFamilies[] = {
    {"Camera Link", ClCountBoards, ClBoardName, ClCreateBoard, false},
    {"CoaXPress", CxpCountBoards, CxpBoardName, CxpCreateBoard, false},
    {"10-GigE Vision", NlgCountBoards, NlgBoardName, NlgCreateBoard, true},
};

}  // namespace

std::span<const ZunBoardFamily> DefaultBoardFamilies() { return kFamilies; }
