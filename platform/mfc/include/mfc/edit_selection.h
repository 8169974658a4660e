// Selections of edit fields beyond CEdit::SetSel: reading one, copying it
// to the clipboard, and the edit field of a drop-down combo box. A
// multi-line edit counts a line break as one character.
#pragma once

#include <mfc/controls.h>

namespace mfc {

void GetEditSel(const CEdit& edit, int* start, int* end);
void CopyEditSel(CEdit& edit);
// The combo box's edit field (CBS_DROPDOWN): start < 0 removes the
// selection, end < 0 is the text's end.
BOOL SetComboEditSel(CComboBox& combo, int start, int end);
void GetComboEditSel(const CComboBox& combo, int* start, int* end);

}  // namespace mfc
