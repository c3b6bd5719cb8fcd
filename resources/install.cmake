# The desktop entry and the icon, installed where desktop environments look
# for them under the install prefix; the entry names the icon "memobar".
install(FILES ${CMAKE_CURRENT_LIST_DIR}/memobar.desktop
        DESTINATION share/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/MAINICON.png
        DESTINATION share/icons/hicolor/32x32/apps
        RENAME memobar.png)
