// The program's resources: bitmaps and icons by numeric identifier (menus and
// dialog templates register in menu.h and dialog.h).
#pragma once

#include <mfc/types.h>

class QImage;

namespace mfc {

void RegisterBitmap(UINT id, const QImage& image);
void RegisterIcon(UINT id, const QImage& image);
const QImage* FindBitmap(UINT id);
const QImage* FindIcon(UINT id);

}  // namespace mfc
