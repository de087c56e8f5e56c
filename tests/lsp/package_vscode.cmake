# Builds the VS Code extension (editors/vscode) as its users would: its npm packages from the
# lock, then `vsce package`; the package must hold the client and the module it loads.
# Called with -DSOURCE=, -DDEST= and -DNPM=.
file(REMOVE_RECURSE ${DEST})
file(MAKE_DIRECTORY ${DEST})
file(COPY ${SOURCE}/package.json ${SOURCE}/package-lock.json ${SOURCE}/extension.js ${SOURCE}/README.md
     ${SOURCE}/.vscodeignore DESTINATION ${DEST})
execute_process(COMMAND ${NPM} ci --no-audit --no-fund --loglevel=error
                WORKING_DIRECTORY ${DEST} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "npm ci of the extension failed (${result})")
endif()
execute_process(COMMAND ${NPM} run --silent package WORKING_DIRECTORY ${DEST} RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS ${DEST}/veltro.vsix)
  message(FATAL_ERROR "vsce package failed (${result})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${DEST}/veltro.vsix OUTPUT_VARIABLE listing RESULT_VARIABLE result)
foreach(part extension/package.json extension/extension.js extension/node_modules/vscode-languageclient/node.js)
  string(FIND "${listing}" "${part}" at)
  if(NOT result EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "the package lacks ${part}")
  endif()
endforeach()
