// The dialog templates and pictures of the configuration sheet and the
// workbench's dialogs, registered once in the process.
#pragma once

namespace grabstudio {

extern const char kSheetTemplates[];

// Loads the templates and draws the tap-geometry and timing pictures under
// their resource identifiers; later calls do nothing.
void LoadSheetResources();

}  // namespace grabstudio
