# The versions of the libraries a build is made with, as one line for --version. The Linux build takes its
# libraries from the distribution and the Windows build from the cached builds of Debian's sources, and the
# two can differ (the mirror may no longer hold the exact source), so each build says what it used.
#   lv_library_versions(<out variable>)
function(lv_library_versions out)
  # Debian's libutf8proc.pc lags its header; the header's numbers are the ones compiled in.
  find_file(utf8proc_header utf8proc.h HINTS ${UTF8PROC_INCLUDE_DIRS} NO_CACHE)
  set(utf8proc_version "${UTF8PROC_VERSION}")
  if(utf8proc_header)
    foreach(part MAJOR MINOR PATCH)
      file(STRINGS "${utf8proc_header}" line REGEX "^#define UTF8PROC_VERSION_${part} ")
      string(REGEX REPLACE ".* ([0-9]+)$" "\\1" ${part} "${line}")
    endforeach()
    set(utf8proc_version "${MAJOR}.${MINOR}.${PATCH}")
  endif()

  # RE2 has no version of its own in its header, and Debian's re2.pc says 0.0.0: ask dpkg for the
  # upstream version (a date) the way the Windows build names its copy.
  set(re2_version "${RE2_VERSION}")
  if((re2_version STREQUAL "0.0.0" OR NOT re2_version) AND NOT CMAKE_CROSSCOMPILING)
    execute_process(COMMAND dpkg-query -W -f=\${Version} libre2-dev OUTPUT_VARIABLE deb_version
                    RESULT_VARIABLE rc ERROR_QUIET)
    if(rc EQUAL 0)
      string(REGEX REPLACE "^([0-9]+:)?([^+~-]+).*$" "\\2" re2_version "${deb_version}")
    endif()
  endif()

  file(STRINGS /usr/share/duktape/duktape.h line REGEX "^#define DUK_VERSION +[0-9]+L")
  string(REGEX REPLACE ".* ([0-9]+)L$" "\\1" duk "${line}")
  math(EXPR duk_major "${duk} / 10000")
  math(EXPR duk_minor "${duk} / 100 % 100")
  math(EXPR duk_patch "${duk} % 100")

  set(${out} "OpenSSL ${OPENSSL_VERSION}, libcurl ${CURL_VERSION}, RE2 ${re2_version}, utf8proc ${utf8proc_version}, fmt ${fmt_VERSION}, Duktape ${duk_major}.${duk_minor}.${duk_patch}, RapidJSON ${RAPIDJSON_VERSION}" PARENT_SCOPE)
endfunction()
