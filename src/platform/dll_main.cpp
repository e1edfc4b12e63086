// The entry point of the Windows DLL. It returns TRUE for every reason and
// does nothing else: the library sets nothing up when it is loaded and tears
// nothing down when it is unloaded. Other platforms have no such entry point.
#include "src/platform/win32.h"

#if defined(_WIN32)

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

#endif  // _WIN32
