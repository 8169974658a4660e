// The window layer in one include.
#pragma once

#include <mfc/collections.h>
#include <mfc/controls.h>
#include <mfc/dialog.h>
#include <mfc/filedialog.h>
#include <mfc/gdi.h>
#include <mfc/menu.h>
#include <mfc/propsheet.h>
#include <mfc/resource.h>
#include <mfc/string.h>
#include <mfc/types.h>
#include <mfc/wnd.h>
