// The 10-GigE Vision family in Grabcore's board table.
#include <memory>

#include "ZunCore.h"
#include "ZunBoardNLGPCIe.h"

unsigned NlgCountBoards() {
  uint32_t count = 0;
  zun_nlg::ZunNLGBoard::GetBoardCount(&count);
  return count;
}

int NlgBoardName(unsigned index, char* name, unsigned* size) {
  return zun_nlg::ZunNLGBoard::GetBoardName(index, name, size);
}

std::shared_ptr<ZunBoard> NlgCreateBoard() {
  auto board = std::make_shared<zun_nlg::ZunBoardNLGPCIe>();
  // Boards here are numbered after those of families 0 and 1: with 2 and 1 of them, this family's
  // board 0 becomes board 3.
  board->SetFamilyOffset(FamilyBoardCount(0) + FamilyBoardCount(1));
  return board;
}
