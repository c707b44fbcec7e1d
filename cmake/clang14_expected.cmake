# clang 14 with libstdc++ 12 (the fuzzing campaign's compiler): std::expected declares two destructors,
# a defaulted one and one constrained to non-trivial members, and clang before 16 cannot choose between
# destructors by their constraints, so every expected of a non-trivial type has a deleted destructor.
# The build reads a copy of the header whose one destructor always destroys the member that is live;
# only triviality is lost. libstdc++ 12 also hides the header unless concepts are at the C++20 level,
# which clang 14 implements without announcing it.
add_compile_options(-D__cpp_concepts=202002L -Wno-macro-redefined)
file(WRITE ${PROJECT_BINARY_DIR}/expected_probe.cc "#include <expected>\n")
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -std=c++2b -D__cpp_concepts=202002L -Wno-macro-redefined -E
                        ${PROJECT_BINARY_DIR}/expected_probe.cc OUTPUT_VARIABLE lv_expected_pp
                RESULT_VARIABLE lv_expected_rc)
string(REGEX MATCH "# 1 \"([^\"]*/expected)\"" lv_expected_line "${lv_expected_pp}")
if(NOT lv_expected_rc EQUAL 0 OR NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "cannot find the standard library's <expected> for ${CMAKE_CXX_COMPILER}")
endif()
file(READ "${CMAKE_MATCH_1}" lv_expected)
string(REGEX REPLACE "constexpr ~expected\\(\\) = default;" "" lv_expected "${lv_expected}")
string(REGEX REPLACE "(constexpr ~expected\\(\\))[ \t\r\n]*requires[^{]*{" "\\1\n      {" lv_expected
                     "${lv_expected}")
# Copied only when it changes, so that configuring again rebuilds nothing.
file(WRITE ${PROJECT_BINARY_DIR}/expected.new "${lv_expected}")
configure_file(${PROJECT_BINARY_DIR}/expected.new ${PROJECT_BINARY_DIR}/compat/expected COPYONLY)
include_directories(BEFORE SYSTEM ${PROJECT_BINARY_DIR}/compat)
