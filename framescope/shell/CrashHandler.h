// The process's last resort for a fatal signal: a stack trace file named after
// the program and the time, then the kit's warning box.
#pragma once

void installCrashHandler();
