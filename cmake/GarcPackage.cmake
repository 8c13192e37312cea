# What `cmake --install` puts where, and the Debian package built from it
# with `cpack -G DEB` (scripts/package): the programs in bin/, the default
# templates and a demo cafe under share/garc/, a menu entry and an icon for
# each program, the manual page of dunor. Included last, so that a program
# another folder adds later (the back office) is packaged once it exists.
if(GARC_ENGINE_ONLY)
  return()
endif()

set(packaging ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS dunor_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(program garc garcadmin)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${packaging}/${program}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${packaging}/${program}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  endif()
endforeach()

list(TRANSFORM GARC_TEMPLATE_FILES PREPEND ${PROJECT_SOURCE_DIR}/templates/ OUTPUT_VARIABLE template_paths)
install(FILES ${template_paths} DESTINATION ${CMAKE_INSTALL_DATADIR}/garc/templates)

# The demo cafe is made by the tool itself, so it is exactly what
# `dunor init --demo` makes.
set(demo_dir ${CMAKE_CURRENT_BINARY_DIR}/demo-cafe)
add_custom_command(OUTPUT ${demo_dir}/menu.d
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${demo_dir}
  COMMAND dunor_tool init ${demo_dir} --demo
  DEPENDS dunor_tool
  COMMENT "Making the demo cafe"
  VERBATIM)

# Debian keeps manual pages and the changelog compressed.
find_program(GZIP gzip REQUIRED)
set(man_dir ${CMAKE_CURRENT_BINARY_DIR}/man)
set(compressed)
foreach(page dunor garc garcadmin)
  add_custom_command(OUTPUT ${man_dir}/${page}.1.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${packaging}/${page}.1 ${man_dir}/${page}.1
    COMMAND ${GZIP} -9nf ${man_dir}/${page}.1
    DEPENDS ${packaging}/${page}.1
    VERBATIM)
  list(APPEND compressed ${man_dir}/${page}.1.gz)
endforeach()
add_custom_command(OUTPUT ${man_dir}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${packaging}/changelog ${man_dir}/changelog
  COMMAND ${GZIP} -9nf ${man_dir}/changelog
  DEPENDS ${packaging}/changelog
  VERBATIM)
add_custom_target(garc_package_data ALL DEPENDS ${demo_dir}/menu.d ${compressed} ${man_dir}/changelog.gz)

install(DIRECTORY ${demo_dir}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/garc/demo)
install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${packaging}/copyright ${man_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME garc)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "garc developers <garc@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hall of a small cafe: waiter station, back office, table tool")
set(CPACK_PACKAGE_DESCRIPTION [=[
The waiter station garc shows the hall map of a small cafe. A waiter signs in
at a table with a code, enters orders, prints kitchen tickets and bills, and
closes the shift with a day report. The back office garcadmin keeps the menu,
recipes, stock, supplies, the sales journal and the waiters. Both share one
folder of table files, which dunor creates and checks.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not linked, so not found from the binaries: the fonts the printouts and
# windows need for Cyrillic text.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
