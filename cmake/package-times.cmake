# Run by CPack on the staged package tree before packing it: every time stamp in it becomes
# SOURCE_DATE_EPOCH, so that the same tree always packs to the same bytes.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -exec touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" {} +
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "The time stamps of ${CPACK_TEMPORARY_DIRECTORY} could not be set")
  endif()
endif()
