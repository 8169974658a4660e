// Every service of the user-mode layer.
#pragma once

#include "win32/base.h"
#include "win32/comm.h"
#include "win32/file.h"
#include "win32/ini.h"
#include "win32/registry.h"
#include "win32/socket.h"
#include "win32/sync.h"
#include "win32/system.h"
#include "win32/time.h"
