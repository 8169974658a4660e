// Texts of camera library statuses and of the board's last error.
#pragma once

#include <QString>

#include <vornc/vornc.h>

// The text of a camera library status in the viewer's language; empty for
// status 0 when the library knows it.
QString cameraStatusText(ZUN_STATUS status);
// The Chinese module and status texts of a status.
QString chineseModuleText(ZUN_STATUS status);
QString chineseStatusText(ZUN_STATUS status);
