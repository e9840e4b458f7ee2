# Makes the Wine prefix that every Windows host test copies, because wineboot takes seconds and a
# copy takes less than one. A complete prefix of the same Wine version, left by an earlier run, is
# kept: removing it and booting a new one at the same path gives the new folder the old one's inode,
# and Wine finds its server by that inode, so a server of the old prefix still running would serve
# the new one and wineboot fails ("could not load kernel32.dll").
if(NOT PREFIX)
  message(FATAL_ERROR "PREFIX not set")
endif()
set(wine_env WINEPREFIX=${PREFIX} WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=" DISPLAY=)
set(marker ${PREFIX}/.kivora-prefix-complete)

execute_process(COMMAND wine --version OUTPUT_VARIABLE wine_version OUTPUT_STRIP_TRAILING_WHITESPACE)
if(EXISTS ${marker})
  file(READ ${marker} made_with)
  if(made_with STREQUAL wine_version AND EXISTS ${PREFIX}/system.reg)
    message(STATUS "Wine prefix of ${wine_version} kept: ${PREFIX}")
    return()
  endif()
endif()

if(EXISTS ${PREFIX})
  # Whatever still runs on the old prefix goes first, so that nothing serves the new one.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_env} wineserver -k ERROR_QUIET)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_env} wineserver -w ERROR_QUIET)
  file(REMOVE_RECURSE ${PREFIX})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_env} wineboot --init RESULT_VARIABLE booted)
# The prefix is complete only once its wineserver has written the registry and exited.
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_env} wineserver -w)
if(NOT booted EQUAL 0 OR NOT EXISTS ${PREFIX}/system.reg)
  message(FATAL_ERROR "wineboot failed (${booted})")
endif()
file(WRITE ${marker} "${wine_version}")
