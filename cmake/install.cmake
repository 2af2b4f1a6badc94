# Installation as a Debian program: both programs, their manual pages, bash
# completion for both, the demo scene, the file managers' thumbnailer entry and the
# desktop entry that opens .3ds files in the player.
#   cmake --install build/release --prefix /usr/local
include(GNUInstallDirs)
install(TARGETS vorantix vorantix-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/doc/vorantix.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/doc/vorantix-render.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
foreach(program vorantix vorantix-render)
  install(FILES ${CMAKE_SOURCE_DIR}/dist/vorantix.bash-completion
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
endforeach()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/demo/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vorantix/demo)
install(FILES ${CMAKE_SOURCE_DIR}/dist/vorantix.thumbnailer DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)
install(FILES ${CMAKE_SOURCE_DIR}/dist/vorantix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
