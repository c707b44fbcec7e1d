# Package folders a platform's build leaves out (paths below src/), with the reason, and packages
# whose library is built but whose tests are not.
set(LV_LEFT_OUT "")
set(LV_TESTS_LEFT_OUT "")
if(WIN32)
  # No Windows side yet: these adapters call POSIX interfaces (sockets, poll, fork/exec, termios,
  # signals, file descriptors) and have no *_windows.cc counterpart so far. Each leaves this list
  # when its Windows side lands; the packages after them link them and leave with them.
  list(APPEND LV_LEFT_OUT
    cmd/linkvetter)
  # These tests make their certificates and requests by running the openssl program through
  # POSIX process calls (the shared helper of the certificate facts); the libraries themselves
  # build, and the same code is tested on Linux.

endif()
