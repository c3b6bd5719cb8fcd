memobar_add_test(tst_memobar tst_memobar.cpp)
memobar_add_test(tst_monitors tst_monitors.cpp
  ENV "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/offscreen-two-monitors.json")
memobar_add_test(tst_geometry tst_geometry.cpp)
memobar_add_test(tst_failures tst_failures.cpp UNPRIVILEGED)
