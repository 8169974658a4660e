// The program's look: its own font and its style sheet.
#pragma once

class QApplication;

// Gives `app` the program's font (from its resources) at 10 points, the style
// sheet's page colour as its palette and the style sheet; false when the
// font could not be loaded (the program then ends).
bool applyViewerLook(QApplication& app);
