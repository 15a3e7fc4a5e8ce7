# Writes OUTPUT with the commit id of SOURCE_DIR (or GIVEN_ID), only when it changed.
if(GIVEN_ID)
  set(id ${GIVEN_ID})
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse HEAD
                    OUTPUT_VARIABLE id OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE git_result ERROR_VARIABLE git_error
                    ERROR_STRIP_TRAILING_WHITESPACE)
    if(NOT git_result EQUAL 0)
      set(id "")
    endif()
  else()
    set(git_error "git was not found")
  endif()
endif()
if(NOT id MATCHES "^[0-9a-f]+$")
  # A build outside a checkout (or where git refuses the folder) still builds and tests; its
  # version names no commit, which the service can tell apart.
  message(WARNING "No commit id for the client's version (${git_error}); using 40 zeros. Build "
                  "from a git checkout or configure with -DPELK_COMMIT_ID=<40 lowercase hex digits>")
  set(id "0000000000000000000000000000000000000000")
endif()
string(LENGTH "${id}" id_length)
if(NOT id_length EQUAL 40)
  message(FATAL_ERROR "The commit id \"${id}\" is not 40 lowercase hex digits")
endif()
set(text "#pragma once\n// Written by the build: the commit the client was built from.\n#define PELK_COMMIT_ID \"${id}\"\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT "${old}" STREQUAL "${text}")
  file(WRITE ${OUTPUT} "${text}")
endif()
