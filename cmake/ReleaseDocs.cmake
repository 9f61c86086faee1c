# The documents a release carries, made at configure time from the tree:
#   - the man pages, compressed (gzip -9n: no name or time inside, so the
#     same page gives the same bytes);
#   - the Debian changelog, made from CHANGELOG.md (one entry per "## X.Y.Z
#     (YYYY-MM-DD)" heading, its "- " items as "  * " items), compressed;
#   - CHANGELOG.md itself, compressed, as the upstream changelog.
# CMake runs again when CHANGELOG.md or a man page changes.
#
# In:  MARBEK_DEB_RELEASE (the Debian revision), MARBEK_DEB_MAINTAINER.
# Out: MARBEK_MAN_PAGES_GZ (list of .1.gz files), MARBEK_DEB_CHANGELOG_GZ,
#      MARBEK_CHANGELOG_GZ.

set(_marbek_docs "${PROJECT_BINARY_DIR}/release-docs")
file(MAKE_DIRECTORY "${_marbek_docs}/man1")

# gzip -9n of IN into OUT.
function(marbek_gzip in out)
  execute_process(COMMAND gzip -9 -n -c "${in}" OUTPUT_FILE "${out}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

set(MARBEK_MAN_PAGES_GZ "")
foreach(_page marbek marbek-cli orba-sim)
  set(_src "${PROJECT_SOURCE_DIR}/docs/man/${_page}.1")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_src}")
  marbek_gzip("${_src}" "${_marbek_docs}/man1/${_page}.1.gz")
  list(APPEND MARBEK_MAN_PAGES_GZ "${_marbek_docs}/man1/${_page}.1.gz")
endforeach()

# The Debian changelog from CHANGELOG.md.
set(_changelog "${PROJECT_SOURCE_DIR}/CHANGELOG.md")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_changelog}")
file(STRINGS "${_changelog}" _lines)
set(_debian "")
set(_trailer "")
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^## ([0-9]+\\.[0-9]+\\.[0-9]+) \\(([0-9-]+)\\)$")
    set(_version "${CMAKE_MATCH_1}")
    if(NOT _newest)
      set(_newest "${_version}")
    endif()
    execute_process(COMMAND date -u -R -d "${CMAKE_MATCH_2} 12:00"
                    OUTPUT_VARIABLE _date OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND _debian "${_trailer}marbek (${_version}-${MARBEK_DEB_RELEASE}) unstable; urgency=medium\n\n")
    set(_trailer "\n -- ${MARBEK_DEB_MAINTAINER}  ${_date}\n\n")
  elseif(_version AND _line MATCHES "^- (.*)$")
    string(APPEND _debian "  * ${CMAKE_MATCH_1}\n")
  elseif(_version AND _line MATCHES "^  (.*)$")
    string(APPEND _debian "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
if(NOT _version)
  message(FATAL_ERROR "CHANGELOG.md holds no \"## X.Y.Z (YYYY-MM-DD)\" heading")
endif()
if(NOT _newest STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md's newest version is ${_newest}, the project's ${PROJECT_VERSION}")
endif()
string(APPEND _debian "${_trailer}")
string(REGEX REPLACE "\n\n$" "\n" _debian "${_debian}")
file(WRITE "${_marbek_docs}/changelog.Debian" "${_debian}")
set(MARBEK_DEB_CHANGELOG_GZ "${_marbek_docs}/changelog.Debian.gz")
marbek_gzip("${_marbek_docs}/changelog.Debian" "${MARBEK_DEB_CHANGELOG_GZ}")
set(MARBEK_CHANGELOG_GZ "${_marbek_docs}/changelog.gz")
marbek_gzip("${_changelog}" "${MARBEK_CHANGELOG_GZ}")
