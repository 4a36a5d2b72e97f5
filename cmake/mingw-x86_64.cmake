# Cross build for x86_64 Windows with MinGW-w64 (posix thread model).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(SONDREL_TARGET_ARCH x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# Libraries cross-built by scripts/build-mingw-deps.sh live in .deps/mingw-x86_64.
set(SONDREL_MINGW_PREFIX ${CMAKE_CURRENT_LIST_DIR}/../.deps/mingw-x86_64)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${SONDREL_MINGW_PREFIX})
set(CMAKE_PREFIX_PATH ${SONDREL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Debian's MinGW zlib comes as libz.a and an import library for zlib1.dll;
# hosts carry no zlib1.dll, so find_package(ZLIB) must pick the static one.
set(ZLIB_USE_STATIC_LIBS ON)
# Tests and tools of this build run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
