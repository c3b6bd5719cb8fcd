# Tests of the platform choice and of the compiled-in icon.
memobar_add_test(tst_platformchoice tst_platformchoice.cpp)
memobar_add_test(tst_icon tst_icon.cpp)
target_compile_definitions(tst_icon PRIVATE MEMOBAR_ICON_PNG="${PROJECT_SOURCE_DIR}/resources/MAINICON.png")

add_test(NAME install_tree COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install-check.sh ${PROJECT_BINARY_DIR})
add_test(NAME no_display COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/no-display-check.sh $<TARGET_FILE:memobar>)
