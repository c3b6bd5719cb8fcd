# Tests of the platform choice and of the compiled-in icon.
memobar_add_test(tst_platformchoice tst_platformchoice.cpp)
memobar_add_test(tst_icon tst_icon.cpp ../resources/memobar.qrc)
