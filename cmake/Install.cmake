# Installation in the platform's places and the Debian package.
#
# Linux: programs in bin/, the guide and the Qt translations in share/pontar/,
# the desktop entry, icon and AppStream file where desktops look for them.
# A portable copy (Windows) keeps everything in one folder: see docs/windows.md.

set(PONTAR_TOOLS pontar-demo pontar-sql pontar-report pontar-advice pontar-mdb)
if(WIN32)
  # One folder, copied into Dentora's: the program looks beside itself first.
  set(PONTAR_BIN_DESTINATION .)
  set(PONTAR_DATA_DESTINATION .)
else()
  set(PONTAR_BIN_DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(PONTAR_DATA_DESTINATION ${CMAKE_INSTALL_DATADIR}/pontar)
endif()
install(TARGETS pontar ${PONTAR_TOOLS} RUNTIME DESTINATION ${PONTAR_BIN_DESTINATION})

if(PONTAR_BUILD_GUIDE)
  install(FILES ${PONTAR_GUIDE_PDF} DESTINATION ${PONTAR_DATA_DESTINATION})
endif()

# The standard buttons in Hungarian ("Igen", "Nem"); the program also looks
# for them in its data folder, so an install does not depend on where Qt keeps them.
# A cross-build's Qt has no translations of its own: the host's are the same files.
if(CMAKE_CROSSCOMPILING)
  set(_qmake /usr/lib/qt6/bin/qmake)
else()
  get_target_property(_qmake Qt6::qmake IMPORTED_LOCATION)
endif()
execute_process(COMMAND ${_qmake} -query QT_INSTALL_TRANSLATIONS
  OUTPUT_VARIABLE PONTAR_QT_TRANSLATIONS OUTPUT_STRIP_TRAILING_WHITESPACE)
file(GLOB _qm ${PONTAR_QT_TRANSLATIONS}/qtbase_hu.qm)
if(_qm)
  install(FILES ${_qm} DESTINATION ${PONTAR_DATA_DESTINATION}/translations)
endif()

if(UNIX AND NOT APPLE)
  set(PONTAR_APP_ID example.meridon.Pontar)
  install(FILES packaging/${PONTAR_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES packaging/pontar.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME ${PONTAR_APP_ID}.svg)
  # The release named there is the project's version and date.
  configure_file(packaging/${PONTAR_APP_ID}.metainfo.xml.in ${CMAKE_BINARY_DIR}/packaging/${PONTAR_APP_ID}.metainfo.xml
                 @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${PONTAR_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pontar)
  # Debian wants a compressed changelog in the documentation folder. Its entries
  # are written by hand; the package test checks the newest against the project.
  set(_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
  add_custom_command(OUTPUT ${_changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${_changelog}
    DEPENDS packaging/changelog VERBATIM)
  add_custom_target(pontar_changelog ALL DEPENDS ${_changelog})
  install(FILES ${_changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pontar)
endif()

set(CPACK_PACKAGE_NAME pontar)
set(CPACK_PACKAGE_VENDOR "MERIDON Informatika Kft.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "MERIDON Informatika Kft. <iroda@meridon.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "NEAK dental quality indicators from Dentora's database")
set(CPACK_PACKAGE_DESCRIPTION "Pontar reads the database of the dental practice-management program
Dentora (never writes it) and shows how the practice stands on the NEAK dental
quality indicators I01-I04, what is still needed this month for the 80 % and
90 % targets, the patients and teeth behind every figure, and per patient and
tooth from when a treatment stops hurting or starts helping the indicators.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.meridon.example/pontar")
# Plugins Qt loads at run time, which no library names: the screen's platform
# plugin and the ODBC driver for an Access database.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-odbc")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
