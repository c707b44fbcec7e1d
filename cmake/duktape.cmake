# The ECMAScript interpreter, built from the distribution's sources with this program's own
# configuration. The three files are copied side by side into the build tree and the copy of
# duk_config.h gets our overrides at its __OVERRIDE_DEFINES__ marker: the installed duktape.c would
# otherwise pick up its installed neighbour, and -D flags are undone by the header itself.
#   lv_duktape(<target> <overrides header>)
function(lv_duktape target overrides)
  set(src_dir /usr/share/duktape)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/duktape)
  foreach(f duktape.c duktape.h duk_config.h)
    if(NOT EXISTS ${src_dir}/${f})
      message(FATAL_ERROR "${src_dir}/${f} is missing: install duktape-dev")
    endif()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${src_dir}/duk_config.h ${src_dir}/duktape.c ${src_dir}/duktape.h ${overrides})
  file(MAKE_DIRECTORY ${out_dir})
  configure_file(${src_dir}/duktape.c ${out_dir}/duktape.c COPYONLY)
  configure_file(${src_dir}/duktape.h ${out_dir}/duktape.h COPYONLY)
  file(READ ${src_dir}/duk_config.h config)
  file(READ ${overrides} ours)
  string(FIND "${config}" "/* __OVERRIDE_DEFINES__ */" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${src_dir}/duk_config.h has no __OVERRIDE_DEFINES__ marker to put our configuration at")
  endif()
  string(REPLACE "/* __OVERRIDE_DEFINES__ */" "/* __OVERRIDE_DEFINES__ */\n${ours}" config "${config}")
  file(WRITE ${out_dir}/duk_config.h.new "${config}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${out_dir}/duk_config.h.new ${out_dir}/duk_config.h)
  file(REMOVE ${out_dir}/duk_config.h.new)

  add_library(${target} STATIC ${out_dir}/duktape.c)
  # Third-party code: its own warnings are not ours to fix.
  target_compile_options(${target} PRIVATE -w)
  target_include_directories(${target} SYSTEM PUBLIC ${out_dir})
  target_link_libraries(${target} PUBLIC m)
endfunction()
