# trulen_full_paths(PREFIX): TRULEN_FULL_BINDIR, _DATADIR and _LIBEXECDIR, the full paths of the
# install folders TRULEN_INSTALL_* under PREFIX. Used when configuring and again when installing,
# where the prefix may be another (cmake --install --prefix).
function(trulen_full_paths prefix)
  foreach(dir BINDIR DATADIR LIBEXECDIR)
    if(IS_ABSOLUTE "${TRULEN_INSTALL_${dir}}")
      set(TRULEN_FULL_${dir} "${TRULEN_INSTALL_${dir}}" PARENT_SCOPE)
    else()
      set(TRULEN_FULL_${dir} "${prefix}/${TRULEN_INSTALL_${dir}}" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()
