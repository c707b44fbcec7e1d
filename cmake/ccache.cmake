# Compiling through ccache, when it is installed: a build that has been made before on this machine
# (CI's test and Windows stages, run after run) then mostly reads its objects back. LV_CCACHE=OFF, or
# a launcher of one's own, leaves it out.
option(LV_CCACHE "Compile through ccache when it is installed" ON)
if(LV_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(LV_CCACHE_PROGRAM ccache)
  if(LV_CCACHE_PROGRAM)
    # Paths are taken relative to the source tree, so every clone of it shares the entries. Every file
    # of a fresh clone is newer than ccache trusts by default (include_file_*), and the precompiled
    # headers need the two pch settings.
    set(lv_ccache_launcher
        ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${LV_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${lv_ccache_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${lv_ccache_launcher})
  endif()
endif()
