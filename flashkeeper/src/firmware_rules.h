// What the updater knows of the boards it lists: the board's line in the
// board list and the Update rule with the version word read from the board.
// The rules on file names and file bytes are in firmware_file.h.
#pragma once

#include <QString>

#include "firmware_file.h"

namespace flashkeeper {

// The board list's "Version" text; the name is replaced.
void describeBoard(int version, int modelInfo, QString& name, int type, int type2);

// One row of the board list: what the library tells of the board at a
// global index (board type 2).
struct BoardRow {
  QString name;         // the library's board name
  QString description;  // the "Version" text
  QString modelCode;    // model code in lower-case hexadecimal
  QString typeText;     // firmware type text
  int version = 0;
  BoardKind kind = BoardKind::CameraLink;
};
BoardRow readBoardRow(unsigned index);

// The Update rule. The board's version word is read through BoardAccess.
bool firmwareMatchesBoard(const QString& path, const QString& boardName, int index, const QString& modelCode,
                          const QString& typeText);
}  // namespace flashkeeper
