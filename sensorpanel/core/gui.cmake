# The program's windows.
