// The Windows API for the Windows layer, without the character-set macros
// of windows.h that take the seam's own names (CreateFile, DeleteFile,
// WriteConsole).
#pragma once

#include <windows.h>

#undef CreateFile
#undef DeleteFile
#undef WriteConsole
