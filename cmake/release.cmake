# The door as it is shipped.
#
# door-release: the door and doorserve stripped, as release/ansi and
# release/doorserve (ansi.exe and doorserve.exe for Windows) in the build
# tree; the release archives take them from there.
#
# Install rules and the Debian package (cpack -G DEB, see `make deb`): the
# door and doorserve in <prefix>/lib/ansidoor/, the door's configuration in
# <sysconfdir>/ansidoor/ansi.cfg (/etc/ansidoor/ansi.cfg for the prefix
# /usr), a conffile, and a link to it beside the door, where the door looks
# for it; the manual pages ansi(1) and doorserve(1) in
# <prefix>/share/man/man1/; the README, the changelog and the copyright in
# <prefix>/share/doc/ansidoor/.
include(GNUInstallDirs)

set(DOOR_PACKAGE_NAME ansidoor)

add_custom_target(door-release
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/release
  COMMAND ${CMAKE_STRIP} -o ${CMAKE_BINARY_DIR}/release/$<TARGET_FILE_NAME:ansi> $<TARGET_FILE:ansi>
  COMMAND ${CMAKE_STRIP} -o ${CMAKE_BINARY_DIR}/release/$<TARGET_FILE_NAME:doorserve>
    $<TARGET_FILE:doorserve>
  DEPENDS ansi doorserve
  VERBATIM)

# The door's directory is its own, not a library directory of the
# architecture (lib/x86_64-linux-gnu on Debian).
set(door_dir lib/${DOOR_PACKAGE_NAME})
set(door_confdir ${CMAKE_INSTALL_FULL_SYSCONFDIR}/${DOOR_PACKAGE_NAME})
set(door_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${DOOR_PACKAGE_NAME})

install(TARGETS ansi doorserve RUNTIME DESTINATION ${door_dir})
install(FILES ${CMAKE_SOURCE_DIR}/sample/ansi.cfg DESTINATION ${door_confdir})
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
file(CREATE_LINK ${door_confdir}/ansi.cfg ${CMAKE_BINARY_DIR}/package/ansi.cfg SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/package/ansi.cfg DESTINATION ${door_dir})

# Documentation as Debian keeps it: compressed with gzip -9n (no name or
# time in the header), the copyright in the machine-readable form.
string(TIMESTAMP door_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_SOURCE_DIR}/packaging/deb/changelog.in
  ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
# The licence's terms without its title and copyright line.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE door_licence)
string(FIND "${door_licence}" "Permission is hereby" at)
string(SUBSTRING "${door_licence}" ${at} -1 door_licence)
string(REGEX REPLACE "\n$" "" door_licence "${door_licence}")
string(REGEX REPLACE "\n\n" "\n.\n" door_licence "${door_licence}")
string(REGEX REPLACE "\n" "\n " door_licence " ${door_licence}")
configure_file(${CMAKE_SOURCE_DIR}/packaging/deb/copyright.in
  ${CMAKE_BINARY_DIR}/package/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/copyright DESTINATION ${door_docdir})
set(door_mandir ${CMAKE_INSTALL_MANDIR}/man1)
foreach(doc ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/package/changelog
    ${CMAKE_SOURCE_DIR}/man/ansi.1 ${CMAKE_SOURCE_DIR}/man/doorserve.1)
  get_filename_component(name ${doc} NAME)
  install(CODE "execute_process(COMMAND gzip -9n -c \"${doc}\"
    OUTPUT_FILE \"${CMAKE_BINARY_DIR}/package/${name}.gz\" COMMAND_ERROR_IS_FATAL ANY)")
  if(name MATCHES "\\.1$")
    install(FILES ${CMAKE_BINARY_DIR}/package/${name}.gz DESTINATION ${door_mandir})
  else()
    install(FILES ${CMAKE_BINARY_DIR}/package/${name}.gz DESTINATION ${door_docdir})
  endif()
endforeach()

set(CPACK_PACKAGE_NAME ${DOOR_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${DOOR_DEB_VERSION})
set(CPACK_PACKAGE_VENDOR "The ANSI door developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "terminal test door for bulletin-board systems")
set(CPACK_PACKAGE_CONTACT "The ANSI door developers <ansidoor@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The long description; CPack puts the summary above it and indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A door program a bulletin-board system starts for one caller: it shows a
menu of four terminal test screens (ANSI, VT240, TVI-912c, ANSI music),
each sending a fixed series of control sequences with a line saying what
the caller should see or hear.  The caller's line is a telnet socket
handed over by the board (door32.sys), a serial port, or standard input
and output.  The sysop watches on the local console, with a status bar,
chat and hang-up keys.

The door is /usr/lib/ansidoor/ansi; its configuration is
/etc/ansidoor/ansi.cfg.  Beside it, /usr/lib/ansidoor/doorserve plays a
board on this machine, for trying the door with a telnet client.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/package/conffiles)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/package/conffiles CONTENT "${door_confdir}/ansi.cfg\n")
set(CPACK_GENERATOR DEB)
include(CPack)
