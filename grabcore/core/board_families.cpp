// The board families in global index order. A family that is not built yet
// counts zero boards.
#include "ZunCore.h"
#include "cl_family.h"

namespace {

unsigned NoBoards() { return 0; }

const ZunBoardFamily kFamilies[] = {
    {"Camera Link", ClCountBoards, ClBoardName, ClCreateBoard, false},
    {"CoaXPress", NoBoards, nullptr, nullptr, false},
    {"10-GigE Vision", NoBoards, nullptr, nullptr, true},
};

}  // namespace

std::span<const ZunBoardFamily> DefaultBoardFamilies() { return kFamilies; }
