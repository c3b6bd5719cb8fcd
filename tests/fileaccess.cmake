# Tests of whole-file reads and safe writes where permissions and a full disk
# decide; each runs in the conditions it needs.
memobar_add_test(tst_fileaccess_unprivileged tst_fileaccess_unprivileged.cpp UNPRIVILEGED)
memobar_add_test(tst_fileaccess_fulldisk tst_fileaccess_fulldisk.cpp TMPFS)
