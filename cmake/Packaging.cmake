# Install rules and the Debian package (CPack). Included at the end of the top-level
# CMakeLists.txt, once every program's target exists.
include(GNUInstallDirs)

set(ORVANE_APP_ID com.tarmel.OrvaneUtility)
set(ORVANE_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
# Directories made by the install get 0755 whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The programs that exist in this build, each with its manual page.
set(orvane_programs)
foreach(program orvane-utility orvane-report-pdf orvane orvane-sim)
  if(TARGET ${program})
    list(APPEND orvane_programs ${program})
  endif()
endforeach()
if(NOT orvane_programs)
  return()
endif()
# Each file goes to one of the packages, as a Debian maintainer splits them: the tool and
# the simulator (Qt Core only), the window (Qt Gui and Widgets), the Ansible collection.
set(orvane_component_orvane-utility utility)
# The report's PDF needs Qt Gui: it goes with the window, and `orvane report` finds it beside itself.
set(orvane_component_orvane-report-pdf utility)
set(orvane_component_orvane tool)
set(orvane_component_orvane-sim tool)
foreach(program IN LISTS orvane_programs)
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${orvane_component_${program}})
endforeach()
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
function(orvane_install_gzipped source destination component)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "RENAME" "")
  get_filename_component(name ${source} NAME)
  if(arg_RENAME)
    set(name ${arg_RENAME})
  endif()
  set(output ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging/${arg_RENAME}/..
    COMMAND ${ORVANE_GZIP} -9nc ${source} > ${output}
    DEPENDS ${source}
    VERBATIM)
  string(MAKE_C_IDENTIFIER "orvane_gz_${name}" target)
  add_custom_target(${target} ALL DEPENDS ${output})
  add_dependencies(orvane_package_contents ${target})
  install(FILES ${output} DESTINATION ${destination} COMPONENT ${component})
endfunction()

foreach(program IN LISTS orvane_programs)
  orvane_install_gzipped(${ORVANE_PACKAGING_DIR}/man/${program}.1 ${CMAKE_INSTALL_MANDIR}/man1
                         ${orvane_component_${program}})
endforeach()
if(TARGET orvane)
  # Where bash-completion loads a command's completion from on first use.
  install(FILES ${ORVANE_PACKAGING_DIR}/completion/orvane DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          COMPONENT tool)
endif()
# Every package has its own copyright and changelog (a package with a Debian revision
# names it changelog.Debian).
set(orvane_components tool utility ansible)
set(orvane_package_tool orvane)
set(orvane_package_utility orvane-utility)
set(orvane_package_ansible ansible-collection-tarmel-orvane)
foreach(component IN LISTS orvane_components)
  set(doc ${CMAKE_INSTALL_DATADIR}/doc/${orvane_package_${component}})
  install(FILES ${ORVANE_PACKAGING_DIR}/copyright DESTINATION ${doc} COMPONENT ${component})
  orvane_install_gzipped(${ORVANE_PACKAGING_DIR}/changelog ${doc} ${component}
                         RENAME ${orvane_package_${component}}/changelog.Debian)
endforeach()

if(TARGET orvane-utility)
  # The utility looks for language/utility beside itself, then in <prefix>/share/orvane.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/language/utility
          DESTINATION ${CMAKE_INSTALL_DATADIR}/orvane/language COMPONENT utility
          FILES_MATCHING PATTERN "*.ini")
  install(FILES ${ORVANE_PACKAGING_DIR}/${ORVANE_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT utility)
  install(FILES ${ORVANE_PACKAGING_DIR}/${ORVANE_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT utility)
  # The configuration file's type, so a file manager opens one with the window.
  install(FILES ${ORVANE_PACKAGING_DIR}/${ORVANE_APP_ID}.mime.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ${ORVANE_APP_ID}.xml COMPONENT utility)
  install(FILES ${ORVANE_PACKAGING_DIR}/icons/orvane-utility.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT utility)
  foreach(size 64 128 256)
    install(FILES ${ORVANE_PACKAGING_DIR}/icons/${size}/orvane-utility.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT utility)
  endforeach()
endif()

# The Ansible collection, where Ansible looks for collections installed by the system.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/integrations/ansible/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/ansible/collections/ansible_collections/tarmel/orvane
        COMPONENT ansible
        PATTERN __pycache__ EXCLUDE
        PATTERN "*.pyc" EXCLUDE)
# Its modules start with #!/usr/bin/python, as Ansible needs (see the lintian override).
install(FILES ${ORVANE_PACKAGING_DIR}/lintian/ansible-collection-tarmel-orvane
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ansible)

# The Debian packages, one a component.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${orvane_components})
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The Debian revision: above the single package 2.0.0.0 that these replace; the programs'
# own version stays the project's.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(orvane_deb_version ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
set(CPACK_PACKAGE_CONTACT "The ORVANE utility authors <orvane-utility@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The programs' dependencies come from the binaries (dpkg-shlibdeps), none listed by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Files that the single package orvane-utility (2.0.0.0 and before) held move to these.
set(orvane_moved_from "orvane-utility (<< ${orvane_deb_version}~)")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME orvane)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_TOOL_PACKAGE_BREAKS ${orvane_moved_from})
set(CPACK_DEBIAN_TOOL_PACKAGE_REPLACES ${orvane_moved_from})
set(CPACK_DEBIAN_TOOL_DESCRIPTION
"command-line tool and simulator for ORVANE room controllers
The ORVANE room controller switches a projector and selects its inputs,
drives a projection screen and a projector lift, operates a power contact
and reports to a web monitoring server. This package holds:
 - orvane, a command-line tool for scripts and many rooms: read, back up,
   restore and compare the settings, change them one by one, import and
   export a projector's RS-232 command set, upload firmware;
 - orvane-sim, a simulated controller for training and for trying the
   tools without hardware.
It needs no graphical environment.")

set(CPACK_DEBIAN_UTILITY_PACKAGE_NAME orvane-utility)
set(CPACK_DEBIAN_UTILITY_PACKAGE_SECTION electronics)
# The window came with the tool before the split; it stays so on upgrade.
set(CPACK_DEBIAN_UTILITY_PACKAGE_DEPENDS "orvane (= ${orvane_deb_version})")
# Qt's own words (file dialogs, standard buttons) in the window's language.
set(CPACK_DEBIAN_UTILITY_PACKAGE_RECOMMENDS qt6-translations-l10n)
set(CPACK_DEBIAN_UTILITY_DESCRIPTION
"configuration utility for ORVANE room controllers
The ORVANE room controller switches a projector and selects its inputs,
drives a projection screen and a projector lift, operates a power contact
and reports to a web monitoring server. orvane-utility is a desktop window
with four tabbed pages to set it up over a USB serial adapter or the
network: read and change the controller's settings, import and export a
projector's RS-232 command set, upload firmware and restore the factory
settings. It opens saved configuration files from the file manager.
The interface is Korean; an English language file is included.")

set(CPACK_DEBIAN_ANSIBLE_PACKAGE_NAME ansible-collection-tarmel-orvane)
set(CPACK_DEBIAN_ANSIBLE_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_ANSIBLE_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_ANSIBLE_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_ANSIBLE_PACKAGE_DEPENDS "orvane (>= ${PROJECT_VERSION}), ansible-core | ansible")
set(CPACK_DEBIAN_ANSIBLE_PACKAGE_BREAKS ${orvane_moved_from})
set(CPACK_DEBIAN_ANSIBLE_PACKAGE_REPLACES ${orvane_moved_from})
set(CPACK_DEBIAN_ANSIBLE_DESCRIPTION
"Ansible collection tarmel.orvane for ORVANE room controllers
The ORVANE room controller switches a projector and selects its inputs,
drives a projection screen and a projector lift, operates a power contact
and reports to a web monitoring server. The collection tarmel.orvane sets
up many rooms at once: its modules read facts, change settings and upload
firmware through the orvane tool on each managed host.")
include(CPack)
