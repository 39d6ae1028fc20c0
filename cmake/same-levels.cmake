# cmake -DCOMMITTED=... -DBUILT=... -P same-levels.cmake: fails, saying how to mend it, unless the
# committed level file has the bytes of the one built from data/levels.txt.
file(SHA256 "${COMMITTED}" committed)
file(SHA256 "${BUILT}" built)
if(NOT committed STREQUAL built)
  message(FATAL_ERROR "${COMMITTED} is not the build of data/levels.txt (${BUILT}); "
    "make it anew with: trulen-level build data/levels.txt data/trulen.dat")
endif()
message(STATUS "${COMMITTED} is the build of data/levels.txt")
