# Installation and packages.
#
# Linux (the plug-in where VST 2.4 and LV2 hosts look for it, the tools on the path):
#   cmake --install build/linux                          system-wide: PREFIX/lib/vst/Sondrel.so,
#                                                        PREFIX/lib/lv2/Sondrel.lv2 (lv2/CMakeLists.txt),
#                                                        PREFIX/bin/sondrel-* (PREFIX /usr/local)
#   cmake --install build/linux --component user --prefix ~
#                                                        per user: ~/.vst/Sondrel.so, ~/.lv2/Sondrel.lv2,
#                                                        ~/.local/bin/sondrel-*
#   cpack -G DEB --config build/linux/CPackConfig.cmake  sondrel_VERSION_amd64.deb (prefix /usr)
# Windows (one zip per build: the DLL, a read-me saying where it goes):
#   cpack -G ZIP --config build/win32/CPackConfig.cmake  sondrel-VERSION-win32.zip
#   cpack -G ZIP --config build/win64/CPackConfig.cmake  sondrel-VERSION-win64.zip
#
# The per-user component is left out of a plain install and of the packages
# (EXCLUDE_FROM_ALL), so each layout is asked for by name.

if(SONDREL_SANITIZE)
  return() # sanitized builds are for testing only; a host cannot load them
endif()

# Installed tools: the offline host and the wheel plot. The soak tool stays a
# developer's tool of the build tree (it looks for the module it was built with).
set(sondrel_installed_tools)
foreach(tool sondrel-render sondrel-wheel-trajectory)
  if(TARGET ${tool})
    list(APPEND sondrel_installed_tools ${tool})
  endif()
endforeach()

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
    set(SONDREL_DLL Sondrel64.dll)
    set(SONDREL_HOST_KIND 64-bit)
    set(SONDREL_OTHER_KIND 32-bit)
    set(SONDREL_OTHER_ARCHIVE win32)
    set(SONDREL_VST_FOLDER "C:\\Program Files\\VSTPlugins")
  else()
    set(CPACK_SYSTEM_NAME win32)
    set(SONDREL_DLL Sondrel.dll)
    set(SONDREL_HOST_KIND 32-bit)
    set(SONDREL_OTHER_KIND 64-bit)
    set(SONDREL_OTHER_ARCHIVE win64)
    set(SONDREL_VST_FOLDER "C:\\Program Files (x86)\\VSTPlugins")
  endif()
  # The read-me with Windows line ends, so that Notepad shows its lines.
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/README.txt.in ${CMAKE_BINARY_DIR}/packaging/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS Sondrel LIBRARY DESTINATION . RUNTIME DESTINATION . COMPONENT plugin)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt DESTINATION . COMPONENT plugin)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  # System layout: lib/vst and bin under the prefix, as Debian's VST packages do.
  set(SONDREL_VST_DIR lib/vst CACHE STRING "Where a system install puts Sondrel.so, under the prefix [lib/vst]")
  install(TARGETS Sondrel LIBRARY DESTINATION ${SONDREL_VST_DIR} COMPONENT plugin)
  install(TARGETS ${sondrel_installed_tools} RUNTIME DESTINATION bin COMPONENT tools)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright DESTINATION share/doc/sondrel COMPONENT plugin)
  # Per-user layout, relative to a prefix of the home folder.
  install(TARGETS Sondrel LIBRARY DESTINATION .vst COMPONENT user EXCLUDE_FROM_ALL)
  install(TARGETS ${sondrel_installed_tools} RUNTIME DESTINATION .local/bin COMPONENT user EXCLUDE_FROM_ALL)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
  set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
  # Debian wants a change log in every package's documentation folder,
  # compressed at the highest level and without a time stamp (gzip -9n).
  set(sondrel_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
  find_program(SONDREL_GZIP gzip REQUIRED)
  execute_process(COMMAND ${SONDREL_GZIP} -9nc ${CMAKE_SOURCE_DIR}/packaging/debian/changelog
                  OUTPUT_FILE ${sondrel_changelog} COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/debian/changelog)
  install(FILES ${sondrel_changelog} DESTINATION share/doc/sondrel COMPONENT plugin)
endif()

set(CPACK_PACKAGE_NAME sondrel)
set(CPACK_PACKAGE_VENDOR "Tessaly")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Sondrel maintainers <sondrel@tessaly.invalid>" CACHE STRING
    "Maintainer of the packages, name <address>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pitch and formant shifter (VST 2.4 and LV2 plug-ins)")
# The summary is the package's one-line description; CPack indents the long
# one for the control file, line by line as written here.
set(CPACK_PACKAGE_DESCRIPTION [[
Sondrel shifts the pitch of a mono or stereo signal and, independently, its
formants, steered by two wheels that glide and swing like physical objects.
MIDI notes play up to eight transposed voices or one constant transposition,
and a Mix control blends in the latency-matched dry signal.

This package holds the VST 2.4 plug-in for Linux hosts (in /usr/lib/vst),
the same plug-in for LV2 hosts (in /usr/lib/lv2), sondrel-render, an
offline host that renders audio files through it, and
sondrel-wheel-trajectory, which plots the wheels' motion.]])
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build/;/\\\\.deps/;/out/;/\\\\.git/")
include(CPack)
