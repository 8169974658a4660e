// The Camera Link family's functions in the board-family table.
#pragma once

#include <memory>

class ZunBoard;

unsigned ClCountBoards();
int ClBoardName(unsigned index, char* name, unsigned* size);
std::shared_ptr<ZunBoard> ClCreateBoard();
