// Entry point of orvimage.dll. Loading and unloading set up and tear down
// nothing of the library's own.
#include "src/platform/win32.h"

#if defined(_WIN32)

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

#endif  // _WIN32
