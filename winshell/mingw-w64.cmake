# Cross-compiles the Windows build of ZEMBAK with mingw-w64 (Debian:
# g++-mingw-w64-x86-64-posix): a 64-bit Windows DLL and its test programs.
# The -posix compilers are named explicitly: the unsuffixed ones may be set
# to the win32 thread model, which lacks the C++ library's threads.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORAX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KORAX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORAX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KORAX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KORAX_MINGW_PREFIX})
# Programs (wine, xvfb-run) are the host's; libraries and headers the target's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
