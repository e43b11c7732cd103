# Install rules and the Debian package (CPack). Included at the end of the top-level
# CMakeLists.txt, once every program's target exists.
include(GNUInstallDirs)

set(ORVANE_APP_ID com.tarmel.OrvaneUtility)
set(ORVANE_PACKAGE_NAME orvane-utility)
set(ORVANE_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(ORVANE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${ORVANE_PACKAGE_NAME})
# Directories made by the install get 0755 whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The programs that exist in this build, each with its manual page.
set(orvane_programs)
foreach(program orvane-utility orvane orvane-sim)
  if(TARGET ${program})
    list(APPEND orvane_programs ${program})
  endif()
endforeach()
if(NOT orvane_programs)
  return()
endif()
install(TARGETS ${orvane_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package's) also drops the compiler's notes, as Debian's own
# packages do.
if(CMAKE_STRIP)
  foreach(program IN LISTS orvane_programs)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
          COMMAND_ERROR_IS_FATAL ANY)
      endif()")
  endforeach()
endif()
# scripts/package builds only what the package holds, not the tests and benchmarks.
add_custom_target(orvane_package_contents DEPENDS ${orvane_programs})

# Manual pages and the changelog are installed compressed without name or time stamp,
# so the package is the same from one build to the next.
find_program(ORVANE_GZIP gzip REQUIRED)
function(orvane_install_gzipped source destination)
  get_filename_component(name ${source} NAME)
  set(output ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND ${ORVANE_GZIP} -9nc ${source} > ${output}
    DEPENDS ${source}
    VERBATIM)
  string(MAKE_C_IDENTIFIER "orvane_gz_${name}" target)
  add_custom_target(${target} ALL DEPENDS ${output})
  add_dependencies(orvane_package_contents ${target})
  install(FILES ${output} DESTINATION ${destination})
endfunction()

foreach(program IN LISTS orvane_programs)
  orvane_install_gzipped(${ORVANE_PACKAGING_DIR}/man/${program}.1 ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
orvane_install_gzipped(${ORVANE_PACKAGING_DIR}/changelog ${ORVANE_DOC_DIR})
if(TARGET orvane)
  # Where bash-completion loads a command's completion from on first use.
  install(FILES ${ORVANE_PACKAGING_DIR}/completion/orvane DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endif()
install(FILES ${ORVANE_PACKAGING_DIR}/copyright DESTINATION ${ORVANE_DOC_DIR})

if(TARGET orvane-utility)
  # The utility looks for language/utility beside itself, then in <prefix>/share/orvane.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/language/utility
          DESTINATION ${CMAKE_INSTALL_DATADIR}/orvane/language
          FILES_MATCHING PATTERN "*.ini")
  install(FILES ${ORVANE_PACKAGING_DIR}/${ORVANE_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${ORVANE_PACKAGING_DIR}/${ORVANE_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${ORVANE_PACKAGING_DIR}/icons/orvane-utility.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 64 128 256)
    install(FILES ${ORVANE_PACKAGING_DIR}/icons/${size}/orvane-utility.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()

# The Ansible collection, where Ansible looks for collections installed by the system.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/integrations/ansible/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/ansible/collections/ansible_collections/tarmel/orvane
        PATTERN __pycache__ EXCLUDE
        PATTERN "*.pyc" EXCLUDE)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ORVANE_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The ORVANE utility authors <orvane-utility@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration utility for ORVANE room controllers")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"The ORVANE room controller switches a projector and selects its inputs,
drives a projection screen and a projector lift, operates a power contact
and reports to a web monitoring server. This package holds the tools to
set it up over a USB serial adapter or the network:
 - orvane-utility, a desktop window with five tabbed pages: read and change
   the controller's settings, import and export a projector's RS-232
   command set, upload firmware and restore the factory settings;
 - orvane, a command-line tool for scripts and many rooms;
 - orvane-sim, a simulated controller for training and for trying the
   tools without hardware.
The utility's interface is Korean; an English language file is included.
The Ansible collection tarmel.orvane sets up many rooms at once through orvane.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies come from the binaries (dpkg-shlibdeps), none listed by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The collection is of use only to those who run Ansible.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ansible-core | ansible")
# Qt's own words (file dialogs, standard buttons) in the window's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
