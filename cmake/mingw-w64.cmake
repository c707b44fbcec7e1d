# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (the posix-thread compilers, which
# std::thread needs). The dependencies come from one static prefix built by scripts/windows-deps.sh;
# pass it as -DLV_WIN_PREFIX=<folder> or in the environment variable of the same name.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT LV_WIN_PREFIX AND DEFINED ENV{LV_WIN_PREFIX})
  set(LV_WIN_PREFIX "$ENV{LV_WIN_PREFIX}")
endif()
set(LV_WIN_PREFIX "${LV_WIN_PREFIX}" CACHE PATH "Static prefix holding the Windows builds of the dependencies")
# try_compile projects see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LV_WIN_PREFIX)

# Libraries and headers only from the MinGW sysroot and our prefix; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${LV_WIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(LV_WIN_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} "${LV_WIN_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()
set(OPENSSL_USE_STATIC_LIBS TRUE)

# One self-contained .exe: no MinGW runtime DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# g++ 12 with C++23 at -O0 fails to link (std::type_info::operator== defined twice); -Og links.
set(CMAKE_C_FLAGS_DEBUG_INIT "-Og")
set(CMAKE_CXX_FLAGS_DEBUG_INIT "-Og")

# CTest and try_run start the .exe files through Wine.
find_program(LV_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(LV_WINE64 NAMES wine64)
if(LV_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${LV_WINE64}")
endif()
