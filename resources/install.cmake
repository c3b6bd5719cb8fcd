# What desktop environments look for under the install prefix: the desktop
# entry and the AppStream metainfo, both named by the application's id, the
# icon "memobar" in the hicolor theme at 32 pixels (the design) and at the
# larger sizes launchers use, the manual page and the licence.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${MEMOBAR_APP_ID}.desktop
        DESTINATION share/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${MEMOBAR_APP_ID}.metainfo.xml
        DESTINATION share/metainfo)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/MAINICON.png
        DESTINATION share/icons/hicolor/32x32/apps
        RENAME memobar.png)
foreach(size IN ITEMS 64 128 256)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/memobar-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps
          RENAME memobar.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/docs/memobar.1
        DESTINATION share/man/man1)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION share/doc/memobar)
