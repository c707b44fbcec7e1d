# Precompiled headers. The standard library, fmt and GoogleTest cost most of each file's compile time;
# two donor targets parse them once per build and every package reuses the result. The donors are built
# with the same global flags (sanitizers, standard) as the packages, and -Winvalid-pch with -Werror stops
# the test build should one ever not fit. A file that must define a macro before any system header
# (e.g. _CRT_RAND_S) sets SKIP_PRECOMPILE_HEADERS in its package.
option(LV_PCH "Precompile the headers most files include" ON)

if(LV_PCH)
  add_library(lv_pch_common OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch/donor.cc)
  target_link_libraries(lv_pch_common PRIVATE fmt::fmt Threads::Threads)
  target_precompile_headers(lv_pch_common PRIVATE ${CMAKE_CURRENT_LIST_DIR}/pch/common.h)
  if(LV_TESTS)
    add_library(lv_pch_test OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch/donor.cc)
    target_link_libraries(lv_pch_test PRIVATE fmt::fmt Threads::Threads GTest::gmock GTest::gtest)
    target_precompile_headers(lv_pch_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/pch/test.h)
  endif()
endif()

# lv_reuse_pch(<target> common|test)
function(lv_reuse_pch target kind)
  if(LV_PCH)
    # CMake adds -Winvalid-pch to every file that uses a precompiled header.
    target_precompile_headers(${target} REUSE_FROM lv_pch_${kind})
  endif()
endfunction()
