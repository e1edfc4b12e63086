# Cross-compiling for 32-bit Windows with Debian's MinGW-w64 (i686-w64-mingw32).
# ORV_WINDOWS_PREFIX names the prefix that holds the third-party libraries
# built for this target (scripts/build-windows makes it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(ORV_MINGW i686-w64-mingw32)
# The POSIX thread model, so that the C++ library has std::thread and std::mutex.
set(CMAKE_C_COMPILER ${ORV_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORV_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ORV_MINGW}-windres)
set(CMAKE_DLLTOOL ${ORV_MINGW}-dlltool)

# Floating point in SSE2 registers, as on x86-64: x87 arithmetic would keep
# excess precision and give other results. The stack is realigned where SSE
# needs it, since callers of a 32-bit DLL keep it aligned to 4 bytes only.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORV_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${ORV_MINGW} ${ORV_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes are linked in, so the DLLs and programs need no
# MinGW DLL beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)

# pkg-config sees only the prefix, with the private dependencies of its
# static libraries.
if(ORV_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} ${ORV_WINDOWS_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()
set(PKG_CONFIG_ARGN --static)

# Test programs run under Wine, in a Wine prefix of the build's own.
find_program(ORV_WINE wine)
if(ORV_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml= ${ORV_WINE})
endif()
