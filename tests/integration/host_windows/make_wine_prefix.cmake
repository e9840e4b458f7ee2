# Makes the Wine prefix that every Windows host test copies: once per test run, because
# wineboot takes seconds and a copy takes less than one.
if(NOT PREFIX)
  message(FATAL_ERROR "PREFIX not set")
endif()
file(REMOVE_RECURSE ${PREFIX})
set(wine_env WINEPREFIX=${PREFIX} WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=" DISPLAY=)
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_env} wineboot --init RESULT_VARIABLE booted)
# The prefix is complete only once its wineserver has written the registry and exited.
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_env} wineserver -w)
if(NOT booted EQUAL 0 OR NOT EXISTS ${PREFIX}/system.reg)
  message(FATAL_ERROR "wineboot failed (${booted})")
endif()
