# Installs the viewer's debug file (made beside it when it was built) as debuggers look for it:
# lib/debug/.build-id/<first two hex digits of the build id>/<the rest>.debug.
execute_process(COMMAND readelf --notes "${EBOOK_VIEWER}"
                OUTPUT_VARIABLE notes RESULT_VARIABLE failed)
if(failed OR NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  message(FATAL_ERROR "no build id in ${EBOOK_VIEWER}: its debug file cannot be installed")
endif()
set(folder "${CMAKE_INSTALL_PREFIX}/lib/debug/.build-id/${CMAKE_MATCH_1}")
file(INSTALL "${EBOOK_VIEWER}.debug" DESTINATION "${folder}" RENAME "${CMAKE_MATCH_2}.debug"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
