# One player file for the whole machine, kept as packaged games keep their scores: the game
# program setgid games, the player file /var/games/trulen/spieler.dat 0660 root:games in a
# folder 0755 root:games. Only the game itself may write it, and only records.
#
# An install by root into a prefix of the system's (/usr/local, /usr) does this itself; the
# Debian package does it in its maintainer scripts (packaging/postinst.in, postrm.in), since a
# package is built without root and its files all belong to root:root. An install into any
# other prefix (one's own ~/.local, a test's folder) leaves the program as it is, and each
# player keeps a game folder of their own. The player file is made once and then kept: neither
# a reinstall nor the uninstall touches it.

set(TRULEN_MACHINE_PLAYER_FOLDER "${TRULEN_MACHINE_PLAYER_FILE}")
get_filename_component(TRULEN_MACHINE_PLAYER_FOLDER "${TRULEN_MACHINE_PLAYER_FILE}" DIRECTORY)

install(CODE "set(trulen_machine_player_file \"${TRULEN_MACHINE_PLAYER_FILE}\")
  set(trulen_machine_player_folder \"${TRULEN_MACHINE_PLAYER_FOLDER}\")
  set(trulen_libexecdir \"${TRULEN_INSTALL_LIBEXECDIR}\")")
install(CODE [[
  get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
  execute_process(COMMAND id -u OUTPUT_VARIABLE installer OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND getent group games RESULT_VARIABLE no_games OUTPUT_QUIET)
  if(installer STREQUAL "0" AND "$ENV{DESTDIR}" STREQUAL "" AND prefix MATCHES "^/usr(/local)?$")
    if(no_games)
      message(WARNING "There is no group games: the game keeps a player file in each player's folder")
    else()
      # A command that fails stops the install: a half-made player file must not be left.
      function(trulen_run)
        execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
        if(failed)
          message(FATAL_ERROR "Failed: ${ARGN}")
        endif()
      endfunction()
      if(NOT IS_DIRECTORY "${trulen_machine_player_folder}")
        message(STATUS "Making the machine's player folder: ${trulen_machine_player_folder}")
        trulen_run(install -d -m 0755 "${trulen_machine_player_folder}")
        trulen_run(chown root:games "${trulen_machine_player_folder}")
      endif()
      if(NOT EXISTS "${trulen_machine_player_file}" AND NOT IS_SYMLINK "${trulen_machine_player_file}")
        message(STATUS "Making the machine's player file: ${trulen_machine_player_file}")
        trulen_run(install -m 0660 -o root -g games /dev/null "${trulen_machine_player_file}")
      else()
        message(STATUS "Kept: ${trulen_machine_player_file}")
      endif()
      set(game "${prefix}/${trulen_libexecdir}/trulen")
      # chgrp clears the setgid bit, so the mode comes after it.
      trulen_run(chgrp games "${game}")
      trulen_run(chmod 2755 "${game}")
      message(STATUS "Setgid games: ${game}")
    endif()
  endif()
]])

# The package's maintainer scripts.
foreach(script postinst postrm)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/${script}.in ${CMAKE_BINARY_DIR}/packaging/${script} @ONLY)
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/postinst ${CMAKE_BINARY_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
