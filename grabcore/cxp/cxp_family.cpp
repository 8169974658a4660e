// The CoaXPress family in Grabcore's board table: board count and names from
// the device layer, and the board object.
#include <memory>

#include "ZunCore.h"
#include "cl_family.h"
#include "ZunBoardCXPPCIe.h"

unsigned CxpCountBoards() {
  std::lock_guard g(zun_cxp::ZunCXPBoard::ListLock());
  zun_cxp::ZunCXPBoard::EnumerateDevices();
  return zun_cxp::ZunCXPBoard::BoardCount();
}

int CxpBoardName(unsigned index, char* name, unsigned* size) {
  std::lock_guard g(zun_cxp::ZunCXPBoard::ListLock());
  return ToBoardStatus(zun_cxp::ZunCXPBoard::GetBoardName(index, name, size));
}

std::shared_ptr<ZunBoard> CxpCreateBoard() {
  // The global index counts the Camera Link boards first.
  zun_cxp::ZunBoardCXPPCIe::SetCameraLinkBoardCount(ClCountBoards());
  return std::make_shared<zun_cxp::ZunBoardCXPPCIe>();
}
