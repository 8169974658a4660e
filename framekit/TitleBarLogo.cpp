/*
 * Names the program's logo resource, taken from the FRAMEKIT_LOGO macro.
 */
#include "QBaseTitleBar.h"

const char* titleBarLogoResource() { return FRAMEKIT_LOGO; }
