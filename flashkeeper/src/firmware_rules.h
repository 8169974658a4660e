// What the updater knows of boards and firmware files: the board kind from
// its name, version numbers from registers and file names, the rule that
// decides whether a file suits a board, the board's update mode and its line
// in the board list. Nothing here writes to a board.
#pragma once

#include <QString>

namespace flashkeeper {

enum class BoardKind { CameraLink, CoaXPress, GigEVision };

bool isCoaXPressName(const QString& name);
bool isGigEVisionName(const QString& name);
bool isHexDigit(QChar c);
BoardKind boardKindOf(const QString& name);

// major·65536 + minor·256 + patch of the first "\d+\.\d+\.\d+" in the text; 0 without one.
int versionFromText(const QString& text);
// An identification word other than 0x04030201 marks the older version layout.
unsigned convertVersionWord(unsigned identification, unsigned version);

// Update mode 0 to 3 of a board (model code text upper-cased for CoaXPress).
int updateModeOf(BoardKind kind, const QString& modelCode);

// The board list's "Version" text; the name is replaced.
void describeBoard(int version, int modelInfo, QString& name, int type, int type2);

bool cameraLinkFirmwareMatches(const QString& path, int family, int minor, int fileMajor, int fileMinor);
bool modelCodeMatches(const QString& path, const QString& modelCode);
bool gigEFirmwareMatches(const QString& path, const QString& modelCode, const QString& typeText);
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
// The same with the version word given (the rule without the board access).
bool firmwareMatchesVersion(const QString& path, const QString& boardName, unsigned versionWord,
                            const QString& modelCode, const QString& typeText);

}  // namespace flashkeeper
