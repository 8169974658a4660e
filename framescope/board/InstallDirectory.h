// The "Directory" value of an installation key under HKEY_LOCAL_MACHINE, as
// the registry holds it; empty when absent.
#pragma once

#include <string>

std::string installDirectory(const char* key);
