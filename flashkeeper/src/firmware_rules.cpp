/*
 * Builds the rows of the board list from what the Vorn library reports, and reads the version word
 * against which a firmware file is judged. readBoardRow works on a handle of its own and closes it
 * before describeBoard composes the text, while firmwareMatchesBoard goes through the
 * application's shared BoardAccess and leaves that closed. A row's modelCode and typeText come
 * back later as arguments of this check.
 */
#include "firmware_rules.h"

#include "GrabcoreParams.h"
#include "flashkeeper_app.h"

namespace flashkeeper {

// The incoming name is searched for "SFP" before it is replaced. The low three bytes of version
// print in decimal, so 0x030A01 gives 3.10.1; a type without a table row shows no more than that.
void describeBoard(int version, int modelInfo, QString& name, int type, int type2) {
  const BrandingTexts& b = FlashkeeperApp::branding();
  const QString triple = QString(" %1.%2.%3").arg(version >> 16 & 0xFF).arg(version >> 8 & 0xFF).arg(version & 0xFF);
  const QString model = QString(" PCB_%1").arg(QString::number(unsigned(modelInfo) >> 24, 16).toUpper());
  QString family, text;
  if (type == -1) {
    family = b.cameraLinkFamily;
    text = triple;
  } else if (type == -2) {
    family = b.gigEVisionFamily;
    text = triple + QString(" (1-%1Camera)").arg(type2) + model;
  } else {
    family = name.contains("SFP") ? b.sfpFamily : b.coaXPressFamily;
    static const struct {
      int type;
      const char* cameras;
    } kCameras[] = {{0, "1"}, {1, "2"}, {2, "1-4"}, {3, "1-2"}, {7, "2-8"}};
    text = triple;
    for (const auto& row : kCameras)
      if (row.type == type) text = triple + QString(" (%1Camera)").arg(row.cameras) + model;
  }
  name = family + " Frame Grabber" + text;
}

BoardRow readBoardRow(unsigned index) {
  BoardRow row;
  char buffer[256] = {};
  unsigned size = sizeof buffer;
  VornGetBoardName(2, index, buffer, &size);
  row.name = QString::fromLocal8Bit(buffer);
  int type = 0, type2 = 0, modelInfo = 0;
  VORN_BOARD_HANDLE h = VornOpen(2, index);
  if (h != VORN_INVALID_HANDLE) {
    VornGetInfo(h, VRN_FPGA_VERSION, &row.version);
    VornGetInfo(h, VRN_CXP_FIRMWARE_TYPE, &type);
    VornGetInfo(h, VRN_CXP_FIRMWARE_TYPE, &type2);
    VornGetInfo(h, 0x10000045u, &modelInfo);
    VornClose(h);
  }
  row.kind = boardKindOf(row.name);
  if (row.kind == BoardKind::GigEVision) type = -2;
  if (row.kind == BoardKind::CameraLink) type = -1;
  row.description = row.name;
  describeBoard(row.version, modelInfo, row.description, type, type2);
  row.modelCode = QString::number(unsigned(modelInfo) >> 24, 16);
  // Where the board's kind forced a negative type, type2 still holds the value read from the
  // board.
  row.typeText = QString::number(type >= 0 ? type : type2);
  return row;
}

bool firmwareMatchesBoard(const QString& path, const QString& boardName, int index, const QString& modelCode,
                          const QString& typeText) {
  BoardAccess& access = FlashkeeperApp::access();
  // open() answers 1 at once for an index already held, so closing first is what forces a fresh
  // handle.
  access.close();
  if (access.open(index) != 1) return false;
  unsigned word = 0;
  if (boardKindOf(boardName) == BoardKind::CameraLink) access.read(1, 12, &word);
  else access.read(2, 136, &word);
  access.close();
  return firmwareMatchesVersion(path, boardName, word, modelCode, typeText);
}

}  // namespace flashkeeper
