# What `cmake --install` puts where. Each component is one Debian package of
# the same name (packaging/debian builds them from these rules):
#   scrivlock              the command-line tools, their man pages and shell
#                          completions, the editor recipes in share/scrivlock;
#   libscrivlock-core1     the core's C library, libscrivlock-core.so.1;
#   libscrivlock-core-dev  its header, the link to build against, the pkg-config
#                          file and the CMake package ScrivlockCore;
#   scrivlock-ide          the Qt IDE, the plug-in it loads, its menu entry and icon;
#   scrivlock-lazarus      the Lazarus package's sources, in share/scrivlock/lazarus.
# The plug-in goes to lib/scrivlock, where the installed IDE looks for it
# (../lib/scrivlock from its own folder).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
set(scrivlock_share ${CMAKE_INSTALL_DATADIR}/scrivlock)
set(scrivlock_doc ${CMAKE_INSTALL_DATADIR}/doc/scrivlock)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)

# The command-line tools and what people expect beside them.
install(TARGETS scrivlock scrivlock-codec RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT scrivlock)
install(FILES README.md LICENSE DESTINATION ${scrivlock_doc} COMPONENT scrivlock)
install(FILES ${packaging}/completion/scrivlock.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME scrivlock
        COMPONENT scrivlock)
install(FILES ${packaging}/completion/_scrivlock
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions COMPONENT scrivlock)
install(FILES integrations/vim/scrivlock.vim DESTINATION ${scrivlock_share}/vim
        COMPONENT scrivlock)
install(FILES integrations/vscode/tasks.json DESTINATION ${scrivlock_share}/vscode
        COMPONENT scrivlock)
# The external-tools recipe runs the command-line tool, so it comes with it.
install(FILES integrations/lazarus/scrivlock-external-tools.xml
        DESTINATION ${scrivlock_share}/lazarus COMPONENT scrivlock)
if(EXISTS ${PROJECT_SOURCE_DIR}/integrations/git/pre-commit)
  install(PROGRAMS integrations/git/pre-commit DESTINATION ${scrivlock_share}/git
          COMPONENT scrivlock)
endif()

# The core's C library: loaded by name (dlopen) by the Lazarus package, so it
# goes where the loader looks, and the unversioned link only with the header.
install(TARGETS scrivlock_capi
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libscrivlock-core1
                NAMELINK_COMPONENT libscrivlock-core-dev)
install(FILES src/capi/scrivlock.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT libscrivlock-core-dev)

# pkg-config names absolute folders, so the file is written when it is
# installed, with the prefix of that install (cmake --install --prefix).
set(core_pc ${PROJECT_BINARY_DIR}/packaging/scrivlock-core.pc)
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  set(libdir \"${CMAKE_INSTALL_LIBDIR}\")
  set(includedir \"${CMAKE_INSTALL_INCLUDEDIR}\")
  if(NOT IS_ABSOLUTE \"\${libdir}\")
    set(libdir \"\\\${prefix}/\${libdir}\")
  endif()
  if(NOT IS_ABSOLUTE \"\${includedir}\")
    set(includedir \"\\\${prefix}/\${includedir}\")
  endif()
  set(version \"1.1\")
  configure_file(\"${packaging}/scrivlock-core.pc.in\" \"${core_pc}\" @ONLY)
" COMPONENT libscrivlock-core-dev)
install(FILES ${core_pc} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT libscrivlock-core-dev)

# find_package(ScrivlockCore): the config finds the library and header from
# where it stands, so any prefix works.
set(core_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/ScrivlockCore)
configure_package_config_file(${packaging}/ScrivlockCoreConfig.cmake.in
  ${PROJECT_BINARY_DIR}/packaging/ScrivlockCoreConfig.cmake
  INSTALL_DESTINATION ${core_cmake_dir}
  PATH_VARS CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR)
get_target_property(core_version scrivlock_capi VERSION)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/packaging/ScrivlockCoreConfigVersion.cmake
  VERSION ${core_version} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/packaging/ScrivlockCoreConfig.cmake
              ${PROJECT_BINARY_DIR}/packaging/ScrivlockCoreConfigVersion.cmake
        DESTINATION ${core_cmake_dir} COMPONENT libscrivlock-core-dev)

# The Lazarus package is installed as sources: Lazarus compiles it when it is
# installed into the IDE, into its own folder for output when this one is read-only.
file(GLOB lazarus_package CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/integrations/lazarus/*.pas
     ${PROJECT_SOURCE_DIR}/integrations/lazarus/*.inc
     ${PROJECT_SOURCE_DIR}/integrations/lazarus/*.lpk)
install(FILES ${lazarus_package} DESTINATION ${scrivlock_share}/lazarus
        COMPONENT scrivlock-lazarus)

if(SCRIVLOCK_QT)
  install(TARGETS scrivlock-ide RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT scrivlock-ide)
  install(TARGETS scrivlock_plugin LIBRARY DESTINATION lib/scrivlock COMPONENT scrivlock-ide)
  install(FILES ${packaging}/desktop/scrivlock-ide.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT scrivlock-ide)
  install(FILES ${packaging}/desktop/scrivlock-ide.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          COMPONENT scrivlock-ide)
endif()

# Man pages are made from each tool's --help and --version by help2man, so they
# never fall behind the tools, and installed compressed, as man reads them.
find_program(SCRIVLOCK_HELP2MAN help2man)
find_program(SCRIVLOCK_GZIP gzip)
if(NOT SCRIVLOCK_HELP2MAN OR NOT SCRIVLOCK_GZIP)
  message(WARNING "help2man or gzip not found: the man pages are neither built nor installed")
  return()
endif()
function(scrivlock_man_page tool component description)
  set(page ${PROJECT_BINARY_DIR}/man/${tool}.1)
  add_custom_command(
    OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            ${SCRIVLOCK_HELP2MAN} --no-info --section=1 --name=${description}
            --include=${PROJECT_SOURCE_DIR}/docs/man/${tool}.h2m --output=${page}
            $<TARGET_FILE:${tool}>
    # -n: no name or time in the header, so that a rebuild makes the same file.
    COMMAND ${SCRIVLOCK_GZIP} -9 -n -k -f ${page}
    DEPENDS ${tool} ${PROJECT_SOURCE_DIR}/docs/man/${tool}.h2m
    COMMENT "Making the man page of ${tool}"
    VERBATIM)
  add_custom_target(${tool}-man ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()
scrivlock_man_page(scrivlock scrivlock
                   "take the comments out of Object Pascal units and put them back")
scrivlock_man_page(scrivlock-codec scrivlock "make and read Scrivlock's encoded texts")
if(SCRIVLOCK_QT)
  scrivlock_man_page(scrivlock-ide scrivlock-ide
                     "a small Object Pascal editor that hosts the Scrivlock plug-in")
endif()
