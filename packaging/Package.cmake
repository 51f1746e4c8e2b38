# Desktop and shell integration, manual pages and the Debian package, from the
# install rules of the top-level CMakeLists. Everything here is installed by
# `cmake --install` too; `cmake --build --preset release --target package`
# wraps the same tree into fernquill_<version>_<arch>.deb.
set(fq_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(fq_generated ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${fq_generated})

# The version of the metadata and the package's changelog is the project's.
set(FERNQUILL_APPSTREAM_ID org.fernquill.fernquill)
configure_file(${fq_packaging}/${FERNQUILL_APPSTREAM_ID}.metainfo.xml.in
  ${fq_generated}/${FERNQUILL_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${fq_generated}/${FERNQUILL_APPSTREAM_ID}.metainfo.xml DESTINATION share/metainfo)

# Manual pages from scdoc sources, compressed as Debian wants them (no name or
# time stamp in the gzip header, so the same source gives the same bytes).
find_program(FERNQUILL_SCDOC scdoc)
find_program(FERNQUILL_GZIP gzip)
if(FERNQUILL_SCDOC AND FERNQUILL_GZIP)
  set(fq_man_pages)
  foreach(page fernquill fernquill-cli)
    set(fq_page ${fq_generated}/${page}.1.gz)
    add_custom_command(OUTPUT ${fq_page}
      COMMAND sh -c [["$1" < "$2" | "$3" -9n > "$4"]] sh
        ${FERNQUILL_SCDOC} ${fq_packaging}/${page}.1.scd ${FERNQUILL_GZIP} ${fq_page}
      DEPENDS ${fq_packaging}/${page}.1.scd
      COMMENT "Writing the manual page ${page}(1)"
      VERBATIM)
    list(APPEND fq_man_pages ${fq_page})
  endforeach()
  add_custom_target(man-pages ALL DEPENDS ${fq_man_pages})
  install(FILES ${fq_man_pages} DESTINATION share/man/man1)
else()
  message(WARNING "scdoc or gzip not found: no manual pages (scripts/install-deps.sh installs scdoc)")
endif()

install(FILES ${fq_packaging}/fernquill-cli.bash DESTINATION share/bash-completion/completions
  RENAME fernquill-cli)
install(FILES ${fq_packaging}/_fernquill-cli DESTINATION share/zsh/vendor-completions)

# The licence, and the changelog Debian's tools expect beside it.
set(fq_changelog ${fq_generated}/changelog)
configure_file(${fq_packaging}/changelog.in ${fq_changelog} @ONLY)
add_custom_command(OUTPUT ${fq_changelog}.gz
  COMMAND ${FERNQUILL_GZIP} -9nkf ${fq_changelog}
  DEPENDS ${fq_changelog}
  COMMENT "Compressing the package changelog"
  VERBATIM)
add_custom_target(package-changelog ALL DEPENDS ${fq_changelog}.gz)
install(FILES ${fq_packaging}/copyright ${fq_changelog}.gz DESTINATION share/doc/fernquill)
install(FILES ${fq_packaging}/lintian-overrides DESTINATION share/lintian/overrides RENAME fernquill)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fernquill)
set(CPACK_PACKAGE_VENDOR "The Fernquill developers")
set(CPACK_PACKAGE_CONTACT "The Fernquill developers <fernquill@users.noreply.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "usbmuxd, mpv")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "recover photos, messages and contacts from phone backups")
# The extended description; CPack puts the summary first and formats the
# lines as the control file wants them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Fernquill reads the backups that a phone's sync software leaves on a
computer, plain or encrypted, or takes a fresh backup of a phone connected
by USB, and recovers what they hold: camera-roll and shared pictures and
videos, messages with their attachments, contacts, call history, notes,
chats, and app pictures and videos. Rows deleted on the phone that still lie
in the free space of its databases are found too.

What you choose is written into a dated folder as files, HTML reports, CSV
and text. The backup folders are only ever read.

This package holds the window (fernquill), the command-line tool
(fernquill-cli) and the decrypt tool for encrypted backups.")
include(CPack)
