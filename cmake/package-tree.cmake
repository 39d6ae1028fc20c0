# Run by CPack on the staged package tree before packing it. The install's own record of what it
# put is no part of a package: dpkg keeps that. Every time stamp in the tree becomes
# SOURCE_DATE_EPOCH, so that the same tree always packs to the same bytes.
file(REMOVE "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_TRULEN_INSTALL_RECORD}")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -exec touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" {} +
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "The time stamps of ${CPACK_TEMPORARY_DIRECTORY} could not be set")
  endif()
endif()
