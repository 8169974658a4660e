// The resource identifiers each program gives the kit's pictures and its message
// box template, and the pictures themselves (drawn by the kit at registration).
#pragma once

#include <mfckit/metrics.h>

struct KitResources {
  UINT closeBtn, closeBtnHot, maxBtn, maxBtnHot, minBtn, minBtnHot, restoreBtn, restoreBtnHot;
  UINT msgBoxTemplate, msgText, msgPicture;
  UINT iconInfo, iconWarning, iconError;
  COLORREF caption;  // background of the caption-button pictures
  COLORREF captionHot;
};

inline constexpr KitResources kSensorpanelKit = {330, 331, 332, 333, 334, 335, 336, 337, 342, 2505, 1140,
                                                 340, 341, 339, RGB(100, 100, 100), RGB(140, 140, 140)};
inline constexpr KitResources kPortwardenKit = {133, 134, 137, 138, 139, 140, 141, 142, 342, 2505, 1140,
                                                340, 341, 339, RGB(100, 100, 100), RGB(140, 140, 140)};
inline constexpr KitResources kWorkbenchKit = {514, 515, 518, 519, 520, 521, 522, 523, 525, 1444, 1435,
                                               517, 524, 516, RGB(40, 117, 226), RGB(20, 85, 180)};

// Registers the program's caption-button and message pictures and the message
// box template under its identifiers; the kit uses these from then on.
void UseKitResources(const KitResources& res);
const KitResources& KitRes();
