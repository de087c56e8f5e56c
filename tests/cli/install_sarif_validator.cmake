# Installs a validator's npm packages into the build folder (once; again when the lock changes).
# Called by a test fixture with -DSOURCE=, -DDEST=, -DNPM= and, for another validator than
# SARIF's, -DMARKER= (a file under node_modules that the install leaves).
if(DEFINED MARKER)
  set(marker ${DEST}/node_modules/${MARKER})
else()
  set(marker ${DEST}/node_modules/@microsoft/jest-sarif/lib/schemas/sarif-2.1.0-rtm.5.json)
endif()
file(SHA256 ${SOURCE}/package-lock.json lock_hash)
if(EXISTS ${marker} AND EXISTS ${DEST}/lock.sha256)
  file(READ ${DEST}/lock.sha256 installed_hash)
  if(installed_hash STREQUAL lock_hash)
    return()
  endif()
endif()
file(MAKE_DIRECTORY ${DEST})
file(COPY ${SOURCE}/package.json ${SOURCE}/package-lock.json DESTINATION ${DEST})
execute_process(COMMAND ${NPM} ci --no-audit --no-fund --loglevel=error
                WORKING_DIRECTORY ${DEST} RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS ${marker})
  message(FATAL_ERROR "npm ci in ${DEST} failed (${result})")
endif()
file(WRITE ${DEST}/lock.sha256 ${lock_hash})
