# Package folders a platform's build leaves out (paths below src/), with the reason, and packages
# whose library is built but whose tests are not. Every package now has a side for each platform,
# chosen by file name (see package.cmake), so both lists are empty; a package that cannot be built
# for a platform is named here with the reason.
set(LV_LEFT_OUT "")
set(LV_TESTS_LEFT_OUT "")
