# Cross-build for Windows with Debian's MinGW-w64 (the posix thread model,
# which std::thread and std::mutex need): 64-bit by default, 32-bit x86 with
# -DMINGW_ARCH=i686. The programs carry their runtime so that they run on a
# plain Windows without extra DLLs.
if(NOT MINGW_ARCH)
  set(MINGW_ARCH x86_64)
endif()
if(NOT MINGW_ARCH MATCHES "^(x86_64|i686)$")
  message(FATAL_ERROR "MINGW_ARCH is x86_64 or i686, not '${MINGW_ARCH}'")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MINGW_ARCH)
set(mingw_triple ${MINGW_ARCH}-w64-mingw32)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${MINGW_ARCH})

set(CMAKE_C_COMPILER ${mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
