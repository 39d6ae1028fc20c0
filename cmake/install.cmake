# Installing the game: the launcher, the game program, the level tool, the level file, the
# manual pages, the licence, the desktop entry with its icon and the AppStream metadata; and the
# Debian package made from that install tree.
#
# The player starts `trulen` from bin/, a small launcher that tells the real program, which
# lives under libexec/trulen/, where the installed level file is and which player file to use
# (the machine's, or one in a folder of the player's); all knowledge of where things are
# installed stays in the launcher, but for the machine's player file (machine-install.cmake).

include(GNUInstallDirs)

option(TRULEN_DEBIAN_LAYOUT "Install as Debian lays out games: games/ for the commands" OFF)

if(TRULEN_DEBIAN_LAYOUT)
  set(TRULEN_INSTALL_BINDIR games)
else()
  set(TRULEN_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
endif()
# The installed levels go to share/games/trulen under every prefix, never to
# share/trulen: with the prefix ~/.local that is the player's own game folder,
# whose trulen.dat a reinstall would then overwrite.
set(TRULEN_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/games/trulen)
set(TRULEN_INSTALL_LIBEXECDIR ${CMAKE_INSTALL_LIBEXECDIR}/trulen)

# The paths the launcher uses from its own folder, so that a prefix given at install time
# (cmake --install --prefix, DESTDIR, a package's staging folder) needs nothing configured anew.
include(${CMAKE_CURRENT_LIST_DIR}/full-paths.cmake)
trulen_full_paths("${CMAKE_INSTALL_PREFIX}")
file(RELATIVE_PATH TRULEN_LIBEXEC_FROM_BIN "${TRULEN_FULL_BINDIR}" "${TRULEN_FULL_LIBEXECDIR}")
file(RELATIVE_PATH TRULEN_DATA_FROM_BIN "${TRULEN_FULL_BINDIR}" "${TRULEN_FULL_DATADIR}")

# What an install put, and the folders it made, are noted in the install itself
# (TRULEN_INSTALL_RECORD, beside the levels), never in the build folder: an
# install writes nothing there, so root's install and then a user's from the
# same build both work, and the uninstall of a place (DESTDIR and prefix) finds
# that place's record and no other. The paths in it are without DESTDIR, as
# installed; the uninstall puts its own DESTDIR in front.
set(TRULEN_INSTALL_RECORD ${TRULEN_INSTALL_DATADIR}/install-record.txt)

# The folders the install puts things in, below the prefix. Those of them (and
# of their parents) that are missing when an install starts are the install's
# own: it opens them to all at its end, whatever the installer's umask (a root
# with umask 077 would otherwise close the game to every player, since mkdir
# obeys the umask), and notes them in the record, so that the uninstall
# (uninstall.cmake) removes all of them again and nothing else.
set(TRULEN_ICON_SIZES 64 128)
set(TRULEN_ICON_FOLDERS ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS TRULEN_ICON_SIZES)
  list(APPEND TRULEN_ICON_FOLDERS ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
set(TRULEN_INSTALL_FOLDERS ${TRULEN_INSTALL_BINDIR} ${TRULEN_INSTALL_LIBEXECDIR} ${TRULEN_INSTALL_DATADIR}
  ${CMAKE_INSTALL_MANDIR}/man6 ${CMAKE_INSTALL_MANDIR}/man1 ${CMAKE_INSTALL_DOCDIR}
  ${CMAKE_INSTALL_DATADIR}/applications ${CMAKE_INSTALL_DATADIR}/metainfo ${TRULEN_ICON_FOLDERS})
if(TRULEN_DEBIAN_LAYOUT)
  list(APPEND TRULEN_INSTALL_FOLDERS ${CMAKE_INSTALL_DATADIR}/lintian/overrides)
endif()
install(CODE "set(trulen_folders \"${TRULEN_INSTALL_FOLDERS}\")
  set(trulen_record_path \"${TRULEN_INSTALL_RECORD}\")")
install(CODE [[
  # A staging folder (DESTDIR) and what holds it are no part of the install.
  string(REGEX REPLACE "/+$" "" trulen_staging "$ENV{DESTDIR}")
  set(trulen_new_folders "")
  foreach(folder IN LISTS trulen_folders)
    if(NOT IS_ABSOLUTE "${folder}")
      set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
    endif()
    set(folder "$ENV{DESTDIR}${folder}")
    # (list(FIND), since an install script runs without the project's policies)
    list(FIND trulen_new_folders "${folder}" known)
    while(NOT EXISTS "${folder}" AND known EQUAL -1 AND NOT folder STREQUAL trulen_staging)
      list(APPEND trulen_new_folders "${folder}")
      get_filename_component(folder "${folder}" DIRECTORY)
      list(FIND trulen_new_folders "${folder}" known)
    endwhile()
  endforeach()
]])

configure_file(${CMAKE_SOURCE_DIR}/launcher/trulen.in ${CMAKE_BINARY_DIR}/launcher/trulen @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/launcher/trulen DESTINATION ${TRULEN_INSTALL_BINDIR})
install(TARGETS trulen RUNTIME DESTINATION ${TRULEN_INSTALL_LIBEXECDIR})
include(${CMAKE_CURRENT_LIST_DIR}/machine-install.cmake)

# The levels installed are the levels of data/levels.txt: the level tool builds the level file
# from the text, so an edited level reaches the install, and there is no install without them.
# (The committed data/trulen.dat, for playing from the source tree, is checked against this build.)
if(NOT EXISTS ${CMAKE_SOURCE_DIR}/data/levels.txt)
  message(FATAL_ERROR "The levels cannot be built: data/levels.txt is missing")
endif()
set(TRULEN_BUILT_LEVELS ${CMAKE_BINARY_DIR}/data/trulen.dat)
add_custom_command(OUTPUT ${TRULEN_BUILT_LEVELS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/data
  COMMAND trulen-level build ${CMAKE_SOURCE_DIR}/data/levels.txt ${TRULEN_BUILT_LEVELS}
  DEPENDS trulen-level ${CMAKE_SOURCE_DIR}/data/levels.txt
  COMMENT "Building the level file from data/levels.txt"
  VERBATIM)
add_custom_target(levels ALL DEPENDS ${TRULEN_BUILT_LEVELS})
install(TARGETS trulen-level RUNTIME DESTINATION ${TRULEN_INSTALL_BINDIR})
install(FILES ${TRULEN_BUILT_LEVELS} DESTINATION ${TRULEN_INSTALL_DATADIR})

# Manual pages, compressed as man and Debian expect them. They name the installed files by their
# full paths, so they are made when installing, for the prefix given then (cmake --install
# --prefix, a package's), straight into their place: DESTDIR, a staging folder, is no part of
# those paths, and the build folder, which may be another user's, gets nothing. -n keeps the date
# out of the gzip header, so the same page always gives the same bytes.
find_program(TRULEN_GZIP gzip REQUIRED)
set(TRULEN_MANUAL_PAGES trulen.6 trulen-level.1)
install(CODE "set(trulen_manual_source \"${CMAKE_SOURCE_DIR}/man\")
  set(trulen_manual_pages \"${TRULEN_MANUAL_PAGES}\")
  set(trulen_gzip \"${TRULEN_GZIP}\")
  set(trulen_mandir \"${CMAKE_INSTALL_MANDIR}\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  set(TRULEN_INSTALL_DATADIR \"${TRULEN_INSTALL_DATADIR}\")
  set(TRULEN_INSTALL_LIBEXECDIR \"${TRULEN_INSTALL_LIBEXECDIR}\")
  set(TRULEN_INSTALL_BINDIR \"${TRULEN_INSTALL_BINDIR}\")
  set(TRULEN_MACHINE_PLAYER_FILE \"${TRULEN_MACHINE_PLAYER_FILE}\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/full-paths.cmake\")")
install(CODE [[
  trulen_full_paths("${CMAKE_INSTALL_PREFIX}")
  foreach(page IN LISTS trulen_manual_pages)
    string(REGEX REPLACE ".*\\." "" section "${page}")
    set(installed "${CMAKE_INSTALL_PREFIX}/${trulen_mandir}/man${section}/${page}.gz")
    set(folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${trulen_mandir}/man${section}")
    message(STATUS "Installing: $ENV{DESTDIR}${installed}")
    file(MAKE_DIRECTORY "${folder}")
    configure_file("${trulen_manual_source}/${page}.in" "${folder}/${page}" @ONLY)
    execute_process(COMMAND "${trulen_gzip}" -9 -n -f "${folder}/${page}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "gzip failed on ${folder}/${page}")
    endif()
    file(CHMOD "${folder}/${page}.gz" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${installed}")
  endforeach()
]])

# The licence, and for the package Debian's copyright file (the licence with the notice of what it
# covers) and its changelog; the desktop entry, which starts the game in a terminal, its icon, and
# the AppStream metadata that software centres read. The changelog's newest entry and the
# metadata's release take the version and date of the release from the top CMakeLists.txt.
include(${CMAKE_CURRENT_LIST_DIR}/release-date.cmake)
trulen_changelog_date(${TRULEN_RELEASE_DATE} TRULEN_CHANGELOG_DATE)
set(TRULEN_PACKAGE_RELEASE 1)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.Debian.in ${CMAKE_BINARY_DIR}/packaging/changelog.Debian @ONLY)
# The screenshot's size as its PNG header gives it (width and height, four bytes each).
set(TRULEN_SCREENSHOT ${CMAKE_SOURCE_DIR}/packaging/screenshots/title.png)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TRULEN_SCREENSHOT})
file(READ ${TRULEN_SCREENSHOT} TRULEN_SCREENSHOT_SIZE OFFSET 16 LIMIT 8 HEX)
string(SUBSTRING "${TRULEN_SCREENSHOT_SIZE}" 0 8 TRULEN_SCREENSHOT_WIDTH)
string(SUBSTRING "${TRULEN_SCREENSHOT_SIZE}" 8 8 TRULEN_SCREENSHOT_HEIGHT)
math(EXPR TRULEN_SCREENSHOT_WIDTH "0x${TRULEN_SCREENSHOT_WIDTH}")
math(EXPR TRULEN_SCREENSHOT_HEIGHT "0x${TRULEN_SCREENSHOT_HEIGHT}")
configure_file(${CMAKE_SOURCE_DIR}/packaging/org.example.trulen.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/packaging/org.example.trulen.metainfo.xml @ONLY)
if(TRULEN_DEBIAN_LAYOUT)
  file(READ ${CMAKE_SOURCE_DIR}/LICENSE TRULEN_LICENSE_TEXT)
  file(WRITE ${CMAKE_BINARY_DIR}/packaging/copyright
    "Trulen, a crate-pushing puzzle game for the text terminal, by the Trulen developers.\n"
    "Every file of the game is under the MIT licence:\n\n${TRULEN_LICENSE_TEXT}")
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
    COMMAND ${TRULEN_GZIP} -9 -n -f -k ${CMAKE_BINARY_DIR}/packaging/changelog.Debian
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian
    VERBATIM)
  add_custom_target(debian-changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME trulen)
else()
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/trulen.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/packaging/org.example.trulen.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The icon is drawn in packaging/icons/trulen.svg; the pictures of it in pixels are made from
# that by scripts/make-media.sh and kept beside it, so that a build needs no renderer.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/trulen.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS TRULEN_ICON_SIZES)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/trulen-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME trulen.png)
endforeach()

# Last of all, after every other install rule of the project (a deferred call at the end of the
# top folder), what this install made and put is opened and noted (see the top). The install
# then ends: CMake would write its own list of the files (install_manifest.txt) into the build
# folder, by whoever installs, and a root's install would leave the builder a file they can no
# longer write; the record in the install is that list.
function(trulen_finish_install)
  install(CODE [[
    get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
    set(record "$ENV{DESTDIR}${prefix}/${trulen_record_path}")
    string(LENGTH "$ENV{DESTDIR}" destdir_length)
    set(lines "")
    if(EXISTS "${record}")
      file(STRINGS "${record}" lines REGEX "^(file|folder) /")
    endif()
    foreach(folder IN LISTS trulen_new_folders)
      if(IS_DIRECTORY "${folder}")
        file(CHMOD "${folder}" DIRECTORY_PERMISSIONS
          OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
        string(SUBSTRING "${folder}" ${destdir_length} -1 folder)
        list(APPEND lines "folder ${folder}")
      endif()
    endforeach()
    foreach(installed IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
      list(APPEND lines "file ${installed}")
    endforeach()
    list(REMOVE_DUPLICATES lines)
    list(JOIN lines "\n" text)
    message(STATUS "Installing: ${record}")
    file(WRITE "${record}" "# What the install of Trulen to ${prefix} put there, for its uninstall.cmake\n${text}\n")
    file(CHMOD "${record}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    return()
  ]])
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL trulen_finish_install)

# The uninstall: cmake -P BUILD/uninstall.cmake (or the target uninstall) for the prefix
# configured, cmake -DPREFIX=... -P BUILD/uninstall.cmake for another (DESTDIR as when installing).
configure_file(${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake.in ${CMAKE_BINARY_DIR}/uninstall.cmake @ONLY)
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DPREFIX=${CMAKE_INSTALL_PREFIX} -P ${CMAKE_BINARY_DIR}/uninstall.cmake
  VERBATIM)

# The Debian package: scripts/build-deb.sh configures a build for it (prefix /usr) and runs cpack.
# The package installs where the build was configured to install, so the paths in the manual page
# are the paths in the package.
set(CPACK_PACKAGE_NAME trulen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "crate-pushing puzzle game for the text terminal")
# Lines as the package's control file keeps them; CPack indents them.
set(CPACK_PACKAGE_DESCRIPTION [=[
You are the figure @ in a walled warehouse and push the crates # onto
the storage places +, one at a time, never pulling. Fifty levels,
several players with a name and a secret number, best scores per level
and a ranking list. The game's texts are German; it runs in any
terminal of at least 40 x 24 characters.]=])
set(CPACK_PACKAGE_CONTACT "Trulen developers <trulen@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# The package's install runs with its real prefix and the staging folder as DESTDIR, so the
# manual pages made while installing name the paths of the installed package.
set(CPACK_SET_DESTDIR ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TRULEN_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(TRULEN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TRULEN_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
# The game loads the sound library only when a tone is first wanted (so that a setgid program
# has given its group up long before), so no dependency comes from the linker: without the
# library the game is silent, hence a recommendation, the one the package has. Both names, for
# releases before and after the library's 64-bit time rename.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2t64 | libasound2")
set(CPACK_STRIP_FILES ON)
# The staged tree is made ready for packing: the install's record goes (dpkg keeps the
# package's own), and every time stamp is made the same.
set(CPACK_TRULEN_INSTALL_RECORD ${TRULEN_INSTALL_RECORD})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package-tree.cmake)
include(CPack)
