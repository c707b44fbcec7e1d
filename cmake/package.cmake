# One static library per package, named lv_<area>_<package>, built from the package folder's
# *.cc files; *_test.cc files form the package's test binary and *_fuzz.cc files are left to fuzz/.
# The area decides which other areas a package may link: the direction is
#   base <- core <- adapter, tool <- app <- cmd
# and a package that names a dependency against that direction fails at configure time. One package
# crosses sideways: the certificate facts of the tools, which the live TLS handshake describes chains with.

# Warnings stop the build only where LV_WERROR is on: the test build and CI. A release build made
# with a newer compiler must not fail on a warning that compiler added.
set(LV_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)
if(LV_WERROR)
  list(APPEND LV_WARNINGS -Werror)
endif()
# g++ 12 raises false -Wrestrict warnings inside std::string's operator+ once optimising
# (GCC bugs 105329 and 105651); the warning stays on elsewhere.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND LV_WARNINGS -Wno-restrict)
endif()

# A platform's code sits in files named for it behind one shared header: foo_linux.cc, foo_windows.cc,
# and foo_posix.cc for what Linux shares with other POSIX systems (tests likewise: foo_linux_test.cc).
# Each build compiles its own platform's files and drops the others'.
if(WIN32)
  set(LV_OTHER_PLATFORM_FILES "_(linux|posix)(_test)?\\.cc$")
else()
  set(LV_OTHER_PLATFORM_FILES "_windows(_test)?\\.cc$")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/platform.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/pch.cmake)

set(LV_ALLOWED_base base)
set(LV_ALLOWED_core base core)
set(LV_ALLOWED_adapter base core adapter)
set(LV_ALLOWED_tool base core tool)
set(LV_ALLOWED_app base core adapter tool app)
set(LV_ALLOWED_cmd base core adapter tool app cmd)

# Tests that read files of the source tree find it in this header (#include "lv/source_dir.h"). On
# the command line the path would differ from clone to clone, and keep every test file out of ccache.
configure_file(${CMAKE_CURRENT_LIST_DIR}/source_dir.h.in ${PROJECT_BINARY_DIR}/generated/lv/source_dir.h @ONLY)

# lv_package(DEPS <lv targets or external targets...> [TEST_DEPS ...])
function(lv_package)
  cmake_parse_arguments(PKG "" "" "DEPS;TEST_DEPS" ${ARGN})
  get_filename_component(pkg_dir "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  get_filename_component(area_dir "${CMAKE_CURRENT_SOURCE_DIR}" DIRECTORY)
  get_filename_component(area "${area_dir}" NAME)
  if(area STREQUAL "src")
    set(area "${pkg_dir}")
    set(target "lv_${pkg_dir}")
  else()
    set(target "lv_${area}_${pkg_dir}")
  endif()

  foreach(dep IN LISTS PKG_DEPS)
    # The certificate facts are shared by the offline tools and the live handshake.
    if(area STREQUAL "adapter" AND dep STREQUAL "lv_tool_certfacts")
      continue()
    endif()
    if(dep MATCHES "^lv_([a-z]+)")
      list(FIND LV_ALLOWED_${area} "${CMAKE_MATCH_1}" ok)
      if(ok EQUAL -1)
        message(FATAL_ERROR "${target} (${area}) may not depend on ${dep}")
      endif()
    endif()
  endforeach()

  file(GLOB all_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cc")
  set(lib_sources "")
  set(test_sources "")
  foreach(src IN LISTS all_sources)
    if(src MATCHES "${LV_OTHER_PLATFORM_FILES}")
    elseif(src MATCHES "_test\\.cc$")
      list(APPEND test_sources "${src}")
    elseif(src MATCHES "_fuzz\\.cc$" OR src MATCHES "_bench\\.cc$" OR src MATCHES "/main\\.cc$")
    else()
      list(APPEND lib_sources "${src}")
    endif()
  endforeach()

  if(lib_sources)
    add_library(${target} STATIC ${lib_sources})
    target_link_libraries(${target} PUBLIC ${PKG_DEPS})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${PKG_DEPS})
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} ${scope} "${PROJECT_SOURCE_DIR}/src")
  if(lib_sources)
    target_compile_options(${target} PRIVATE ${LV_WARNINGS})
    lv_reuse_pch(${target} common)
  endif()

  file(RELATIVE_PATH pkg_rel "${PROJECT_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}")
  if(pkg_rel IN_LIST LV_TESTS_LEFT_OUT)
    set(test_sources "")
  endif()
  if(LV_TESTS AND test_sources)
    add_executable(${target}_test ${test_sources})
    target_link_libraries(${target}_test PRIVATE ${target} ${PKG_TEST_DEPS} GTest::gmock GTest::gtest_main)
    target_compile_options(${target}_test PRIVATE ${LV_WARNINGS})
    lv_reuse_pch(${target}_test test)
    target_include_directories(${target}_test PRIVATE ${PROJECT_BINARY_DIR}/generated)
    string(REPLACE "lv_" "" test_name "${target}")
    add_test(NAME ${test_name} COMMAND ${target}_test --gtest_brief=1)
    set_tests_properties(${test_name} PROPERTIES LABELS unit TIMEOUT 300)
  endif()
  set(LV_PACKAGE_TARGET ${target} PARENT_SCOPE)
endfunction()

# Adds every package folder below the current one that has a CMakeLists.txt, except those this
# platform's build leaves out.
function(lv_add_packages)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*")
  foreach(child IN LISTS children)
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/src" "${child}")
    if(rel IN_LIST LV_LEFT_OUT)
      continue()
    endif()
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()
