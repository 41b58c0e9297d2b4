# Installs the program as desktop software and describes its Debian package
# (`cpack -G DEB` in the build folder).
include(GNUInstallDirs)

set(VIGILOR_APP_ID org.vigilor.Vigilor)
install(TARGETS vigilor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/vigilor.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications RENAME ${VIGILOR_APP_ID}.desktop)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/vigilor.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${VIGILOR_APP_ID}.svg)
configure_file(${PROJECT_SOURCE_DIR}/packaging/vigilor.metainfo.xml
  ${PROJECT_BINARY_DIR}/${VIGILOR_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${VIGILOR_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# Debian looks for the licence terms here.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vigilor)

set(CPACK_PACKAGE_NAME vigilor)
set(CPACK_PACKAGE_VENDOR "Vigilor developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Motion capture from a webcam")
set(CPACK_PACKAGE_CONTACT "Vigilor developers <vigilor@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# The shared libraries come from dpkg-shlibdeps; what is loaded at run time
# (GStreamer's camera, decoder and sound elements, the RTSP source and the
# H.264 and H.265 decoders for network cameras, the H.264 encoder and decoder
# for MP4 recordings, the default fonts, the desktop opener for the manual)
# has to be named.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-ugly, gstreamer1.0-plugins-bad, gstreamer1.0-libav, fonts-liberation2, fonts-dejavu-core, xdg-utils")
# Remembered passwords need a keyring service; without one they are simply
# not remembered.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager")
include(CPack)
