memobar_add_test(tst_memobar tst_memobar.cpp)
