# Tests of the code pages, the line-break rule and the memo-file text.
memobar_add_test(tst_codepage tst_codepage.cpp)
memobar_add_test(tst_linebreaks tst_linebreaks.cpp)
memobar_add_test(tst_memotext tst_memotext.cpp)
