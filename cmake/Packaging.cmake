# What "cmake --install" puts where, and the Debian package that "cpack -G DEB" makes of it in
# the build folder: the program, its menu entry, icon, AppStream metadata, manual page and the
# example data set.
include(GNUInstallDirs)

install(TARGETS velmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES packaging/velmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/velmora.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# AppStream names the file after the component's id; its launchable is velmora.desktop above.
install(FILES packaging/org.velmora.velmora.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY examples/cmb-tt DESTINATION ${CMAKE_INSTALL_DATADIR}/velmora/examples)
install(DIRECTORY examples/scores DESTINATION ${CMAKE_INSTALL_DATADIR}/velmora/examples)

# The manual page is installed compressed, as Debian's policy asks; -n leaves the time out of the
# gzip header, so the same page always gives the same bytes.
set(VELMORA_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/velmora.1.gz)
add_custom_command(OUTPUT ${VELMORA_MAN_PAGE}
    COMMAND gzip -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/packaging/velmora.1 > ${VELMORA_MAN_PAGE}
    DEPENDS packaging/velmora.1
    COMMENT "Compressing the manual page")
add_custom_target(velmora_man_page ALL DEPENDS ${VELMORA_MAN_PAGE})
install(FILES ${VELMORA_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Every Debian package carries its copyright file (machine-readable) and its changelog, compressed
# the same way, in /usr/share/doc/<package>. The version has no Debian revision, so the package is
# native and its changelog is changelog.gz.
set(VELMORA_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${VELMORA_CHANGELOG}
    COMMAND gzip -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog > ${VELMORA_CHANGELOG}
    DEPENDS packaging/changelog
    COMMENT "Compressing the changelog")
add_custom_target(velmora_changelog ALL DEPENDS ${VELMORA_CHANGELOG})
install(FILES packaging/copyright ${VELMORA_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmora)

# JUCE opens the X libraries with dlopen when the first window appears, so they are missing from
# the program's list of needed libraries, and dpkg-shlibdeps, which reads that list, would not
# make the package depend on them. Naming them at link time (kept even though no symbol is taken
# from them) puts them on the list. The program loads them at start-up instead of a moment later.
find_package(X11 REQUIRED)
foreach(library X11 Xext Xcursor Xinerama Xrandr Xrender)
    if(NOT X11_${library}_LIB)
        message(FATAL_ERROR "lib${library} (the X library JUCE opens) was not found")
    endif()
    list(APPEND VELMORA_OPENED_X_LIBRARIES ${X11_${library}_LIB})
endforeach()
target_link_libraries(velmora PRIVATE -Wl,--push-state,--no-as-needed ${VELMORA_OPENED_X_LIBRARIES} -Wl,--pop-state)

set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "Velmora developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hear cosmological spectra")
# Debian shows each line of the extended description with a space before it, in 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Velmora turns a folder of fifteen cosmological power spectra into sound. It\n"
    "finds each spectrum's peaks, resynthesises every file into a seamless\n"
    "three-second loop, plays a continuous blend of neighbouring loops and draws\n"
    "the playing loop's spectrum. Other programs can move the blend and the\n"
    "configuration over OSC (UDP port 7770).\n"
    "\n"
    "An example data set of CMB temperature power spectra is included.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velmora developers <velmora@users.noreply.github.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # velmora_<version>_<architecture>.deb
# The libraries come from dpkg-shlibdeps (it needs "file" to find the program among the files).
# JUCE draws text with fonts from the folders that /etc/fonts/fonts.conf names; without that file
# (fontconfig-config) or a font in them, no label or button has its text, as a fresh Debian 12
# showed. Neither is a library, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fontconfig-config, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "liblo-tools, puredata-core")
# The folders a package creates are 0755 whatever the umask of the machine that built it.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(CPack)
