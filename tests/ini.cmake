# Tests of the settings file: the integer rule, the INI reader and writer on
# bytes, and the accessor on real files.
memobar_add_test(tst_inttext tst_inttext.cpp)
memobar_add_test(tst_initext tst_initext.cpp)
memobar_add_test(tst_inifile tst_inifile.cpp)
