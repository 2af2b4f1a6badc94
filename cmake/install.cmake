# Installation as a Debian program: both programs, their manual pages, bash
# completion for both, the demo scene, the engine's reflection map, the file
# managers' thumbnailer entry and the desktop entry that opens .3ds files in the
# player.
#   cmake --install build/release --prefix /usr/local
include(GNUInstallDirs)
install(TARGETS vorantix vorantix-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The player's page names the data folder: written at install time, when the
# prefix given to cmake --install is known.
install(CODE "
  file(READ \"${CMAKE_SOURCE_DIR}/doc/vorantix.6\" page)
  string(REPLACE \"/usr/share/vorantix/\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/vorantix/\" page \"\${page}\")
  file(WRITE \"${CMAKE_BINARY_DIR}/doc/vorantix.6\" \"\${page}\")
")
install(FILES ${CMAKE_BINARY_DIR}/doc/vorantix.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/doc/vorantix-render.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
foreach(program vorantix vorantix-render)
  install(FILES ${CMAKE_SOURCE_DIR}/dist/vorantix.bash-completion
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
endforeach()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/demo/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vorantix/demo)
# The engine's reflection map, for every scene that has none beside it.
install(FILES ${CMAKE_SOURCE_DIR}/demo/reflect.bmp DESTINATION ${CMAKE_INSTALL_DATADIR}/vorantix)
install(FILES ${CMAKE_SOURCE_DIR}/dist/vorantix.thumbnailer DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)
install(FILES ${CMAKE_SOURCE_DIR}/dist/vorantix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
