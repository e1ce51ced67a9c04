# Installed tree and Debian package (included last from the top CMakeLists.txt):
#   <prefix>/bin/loxanradio, lxplay                   the programs
#   <prefix>/lib/loxanradio/libLXPlayer.so            the engine, loaded by the player with dlopen
#   <prefix>/share/loxanradio/{skin,data}/            skins and the bundled catalogue (skin/, data/)
#   desktop file, AppStream metainfo, man page        data/desktop/
#   hicolor icons                                     data/icons/
# The player finds the engine and its resources from its own path (platform/Paths.h), so the same
# binary runs from build/bin and from <prefix>/bin.
set(LX_ENGINE_INSTALL_DIR lib/loxanradio)

install(TARGETS loxanradio RUNTIME DESTINATION bin)
install(TARGETS LXPlayer LIBRARY DESTINATION ${LX_ENGINE_INSTALL_DIR})
# lxplay links the engine directly; beside it in build/bin, in the engine's folder once installed.
set_property(TARGET lxplay PROPERTY INSTALL_RPATH "$ORIGIN/../${LX_ENGINE_INSTALL_DIR}")
install(TARGETS lxplay RUNTIME DESTINATION bin)

set(LX_DESKTOP_DATA ${CMAKE_SOURCE_DIR}/data/desktop)
install(FILES ${LX_DESKTOP_DATA}/loxanradio.desktop DESTINATION share/applications)
install(FILES ${LX_DESKTOP_DATA}/io.github.loxanradio.LoxanRadio.metainfo.xml DESTINATION share/metainfo)
install(FILES ${LX_DESKTOP_DATA}/loxanradio.1 DESTINATION share/man/man1)

# `cpack -G DEB` in the build folder gives loxanradio_<version>_amd64.deb.
set(CPACK_PACKAGE_NAME loxanradio)
set(CPACK_PACKAGE_VENDOR "LoxanRadio")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Internet radio player")
set(CPACK_PACKAGE_DESCRIPTION
    "LoxanRadio plays internet radio stations and local audio files: a station catalogue,\n"
    "favourites, recording to MP3 by hand or on a schedule, a sleep timer and skins.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "LoxanRadio maintainers <maintainers@loxanradio.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://loxanradio.github.io/")
# Dependencies of the linked libraries are computed by dpkg-shlibdeps; FFmpeg and SDL2 are
# loaded by the engine at run time, where no tool sees them, so they are named here (Debian 12).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libavformat59, libavcodec59, libavutil57, libswresample4, libsdl2-2.0-0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse")
include(CPack)
