// The process's last resort for a fatal signal: a stack trace file named
// after the program and the time, written with async-signal-safe calls only,
// then the kit's warning box, shown by a fresh start of the program.
#pragma once

void installCrashHandler();

// In the program started by the handler (arguments "--crash-report", signal,
// address, with an application built): shows the warning box and answers 0;
// -1 for any other command line.
int showCrashReport(int argc, char** argv);
