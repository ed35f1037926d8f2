# What `cmake --install` puts in place, and the Debian package made of it (cpack -G DEB).
include(GNUInstallDirs)

# Man pages go compressed, as Debian has them.
set(man_pages tessary.1 tessary-compile.1)
set(man_outputs)
foreach(page ${man_pages})
  set(source "${PROJECT_SOURCE_DIR}/docs/${page}")
  set(output "${CMAKE_BINARY_DIR}/docs/${page}.gz")
  add_custom_command(OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/docs"
    COMMAND gzip -9 -n -c "${source}" > "${output}"
    DEPENDS "${source}"
    COMMENT "Compressing ${page}")
  list(APPEND man_outputs "${output}")
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_outputs})
install(FILES ${man_outputs} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# The licence and the history as Debian keeps them: the copyright file in the machine-readable
# format, with the text of LICENSE so that the two cannot drift apart, and the changelog
# compressed like the man pages.
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" licence_file)
if(NOT licence_file MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE has no copyright line followed by the licence text")
endif()
set(copyright "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" licence)
# Each line indented by a blank, an empty line as " .".
string(REPLACE "\n" "\n " licence " ${licence}")
string(REPLACE "\n \n" "\n .\n" licence "${licence}")
configure_file("${PROJECT_SOURCE_DIR}/tools/package/copyright.in"
  "${CMAKE_BINARY_DIR}/package/copyright" @ONLY)
set(changelog "${PROJECT_SOURCE_DIR}/tools/package/changelog.Debian")
set(changelog_output "${CMAKE_BINARY_DIR}/package/changelog.Debian.gz")
add_custom_command(OUTPUT "${changelog_output}"
  COMMAND gzip -9 -n -c "${changelog}" > "${changelog_output}"
  DEPENDS "${changelog}"
  COMMENT "Compressing changelog.Debian")
add_custom_target(package_changelog ALL DEPENDS "${changelog_output}")
install(FILES "${CMAKE_BINARY_DIR}/package/copyright" "${changelog_output}"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}")
# The sample nodelist and tables, to try both programs on (see the README in the folder),
# and the database compiled from them, with a SETUP.FD that names the installed folder:
# FD=/usr/share/doc/tessary/sample tessary.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/data/sample/" DESTINATION "${CMAKE_INSTALL_DOCDIR}/sample")
if(TARGET sample_database AND TARGET tessary_compile_lib)
  add_executable(tessary-sample-setup "${PROJECT_SOURCE_DIR}/tools/package/sample_setup.cpp")
  target_link_libraries(tessary-sample-setup PRIVATE tessary_compile_lib)
  add_dependencies(sample_database tessary-sample-setup)
  install(DIRECTORY "${CMAKE_BINARY_DIR}/sample/" DESTINATION "${CMAKE_INSTALL_DOCDIR}/sample"
    FILES_MATCHING PATTERN "*.FDX" PATTERN "*.FDA" PATTERN "*.PVT")
  set(sample_setup_tool "$<TARGET_FILE:tessary-sample-setup>")
  install(CODE "
    set(folder \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/sample/\")
    execute_process(COMMAND \"${sample_setup_tool}\" \"\$ENV{DESTDIR}\${folder}SETUP.FD\"
      \"\${folder}\" 2:2410/100 RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(WARNING \"No SETUP.FD for the installed sample in \${folder}\")
    endif()")
endif()

# The version the program shows is the package's version.
file(STRINGS "${PROJECT_SOURCE_DIR}/src/startup/banner.h" version_line
  REGEX "[pP]roductVersion = \"[^\"]+\"")
string(REGEX REPLACE ".*roductVersion = \"([^\"]+)\".*" "\\1" tessary_version "${version_line}")
if(NOT tessary_version MATCHES "^[0-9][0-9.]*$")
  message(FATAL_ERROR "No version found in src/startup/banner.h")
endif()

# The newest changelog entry is the package's version: the program's, and Debian's revision.
file(STRINGS "${changelog}" changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^tessary \\(([0-9.]+)-([0-9]+)\\) ")
  message(FATAL_ERROR "tools/package/changelog.Debian does not begin with tessary (VERSION-N)")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL tessary_version)
  message(FATAL_ERROR "The newest entry of tools/package/changelog.Debian is for "
    "${CMAKE_MATCH_1}, the program is ${tessary_version}: add an entry")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessary)
set(CPACK_PACKAGE_VERSION "${tessary_version}")
set(CPACK_DEBIAN_PACKAGE_RELEASE "${CMAKE_MATCH_2}")
set(CPACK_PACKAGE_CONTACT "The Tessary developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "FidoNet nodelist browser for FrontDoor's nodelist database")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tessary finds FidoNet nodes by address, partial address or sysop name in the
nodelist database that the FrontDoor mailer compiles, browses zones, nets,
nodes and points, shows a node's details and hands the chosen node to a drop
file and the exit code, also as a batch lookup without a terminal.
tessary-compile makes the database from any FidoNet nodelist.")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends from what the binaries really load (dpkg-shlibdeps): nothing for the static
# browser, libc and whatever libraries the compiler links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# tessary-compile loads libarchive with dlopen, only for a ZIP archive, which dpkg-shlibdeps
# cannot see: the package that holds the library here is named in Depends as well.
find_package(LibArchive QUIET)
set(tessary_archive_package libarchive13)
if(LibArchive_FOUND)
  get_filename_component(tessary_archive_file "${LibArchive_LIBRARIES}" REALPATH)
  execute_process(COMMAND dpkg-query -S "${tessary_archive_file}" OUTPUT_VARIABLE tessary_owner
    ERROR_QUIET RESULT_VARIABLE tessary_owner_result)
  if(tessary_owner_result EQUAL 0 AND tessary_owner MATCHES "^([^:,]+)")
    set(tessary_archive_package "${CMAKE_MATCH_1}")
  endif()
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${tessary_archive_package}")
# The entries of kitty, alacritty, foot and the like.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ncurses-term)
# Stripped whatever the build type: the default RelWithDebInfo build would ship its debug
# information otherwise, and lintian wants no symbol table.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY tessary)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
if(TARGET tessary-sample-setup)
  # The package is staged elsewhere: its sample's SETUP.FD is made again, naming the folder
  # the package installs it in.
  set(pack_script "${CMAKE_BINARY_DIR}/pack_sample_setup.cmake")
  file(GENERATE OUTPUT "${pack_script}" CONTENT "
file(GLOB_RECURSE staged \"\${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/${CMAKE_INSTALL_DOCDIR}/sample/SETUP.FD\")
foreach(file \${staged})
  execute_process(COMMAND \"$<TARGET_FILE:tessary-sample-setup>\" \"\${file}\"
    \"\${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/sample/\" 2:2410/100
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR \"No SETUP.FD for the packaged sample\")
  endif()
endforeach()
")
  set(CPACK_PRE_BUILD_SCRIPTS "${pack_script}")
endif()
include(CPack)
