# Installs a test's pinned npm packages into the build folder (once; again when the lock
# changes). Called by a test fixture with -DSOURCE=, -DDEST=, -DNPM= and -DMARKER= (a file the
# installed packages hold, relative to DEST).
file(SHA256 ${SOURCE}/package-lock.json lock_hash)
if(EXISTS ${DEST}/${MARKER} AND EXISTS ${DEST}/lock.sha256)
  file(READ ${DEST}/lock.sha256 installed_hash)
  if(installed_hash STREQUAL lock_hash)
    return()
  endif()
endif()
file(MAKE_DIRECTORY ${DEST})
file(COPY ${SOURCE}/package.json ${SOURCE}/package-lock.json DESTINATION ${DEST})
execute_process(COMMAND ${NPM} ci --no-audit --no-fund --loglevel=error
                WORKING_DIRECTORY ${DEST} RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS ${DEST}/${MARKER})
  message(FATAL_ERROR "npm ci in ${DEST} failed (${result})")
endif()
file(WRITE ${DEST}/lock.sha256 ${lock_hash})
