# Tests of what the memo keeps promising while it fills its widget only when
# first shown, and of the faster conversions behind saving and the first line.
memobar_add_test(tst_lazy tst_lazy.cpp)
# Notes read ahead at start-up count only while their files are unchanged.
memobar_add_test(tst_readahead tst_readahead.cpp)
# Text measures remembered from one start to the next.
memobar_add_test(tst_textmeasures tst_textmeasures.cpp)
