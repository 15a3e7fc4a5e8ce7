# Warnings and standard for the project's own targets (third-party code is left alone).
function(pelk_target_options target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()

# pelk_library(<name> ALIAS <alias> SOURCES ... LINKS ...)
# A library target whose headers are included from src/ ("support/errors.hpp").
function(pelk_library name)
  cmake_parse_arguments(ARG "" "ALIAS" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  pelk_target_options(${name})
  if(ARG_ALIAS)
    add_library(${ARG_ALIAS} ALIAS ${name})
  endif()
endfunction()

# pelk_existing_targets(<out> <targets>...): those of the targets that exist, in order (layers
# are created only once they have files).
function(pelk_existing_targets out)
  set(found)
  foreach(lib IN LISTS ARGN)
    if(TARGET ${lib})
      list(APPEND found ${lib})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# pelk_layer(<name> ALIAS <alias> SOURCES ... LINKS <lower layers>)
# A game-model layer: created once it has files; links the lower layers that exist.
function(pelk_layer name)
  cmake_parse_arguments(ARG "" "ALIAS" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()
  endif()
  list(TRANSFORM ARG_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/src/)
  pelk_existing_targets(links ${ARG_LINKS})
  pelk_library(${name} ALIAS ${ARG_ALIAS} SOURCES ${ARG_SOURCES} LINKS ${links})
endfunction()
