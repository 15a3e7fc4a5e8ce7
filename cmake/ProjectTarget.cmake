# Warnings and standard for the project's own targets (third-party code is left alone).
function(pelk_target_options target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()

# pelk_layer(<name> ALIAS <alias> [ROOT <include root>] LINKS <lower layers and libraries>)
# One dependency layer: every .cpp under the calling folder, exporting only its own include
# root (the folder itself unless given), so that an include of a higher layer does not compile.
function(pelk_layer name)
  cmake_parse_arguments(ARG "" "ALIAS;ROOT" "LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    message(FATAL_ERROR "layer ${name} has no sources in ${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  if(NOT ARG_ROOT)
    set(ARG_ROOT ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${ARG_ROOT})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  pelk_target_options(${name})
  add_library(${ARG_ALIAS} ALIAS ${name})
endfunction()

# pelk_prefixed_root(<out> <folder>): an include root in the build tree holding only a link
# named after <folder>, so that every layer's headers are included as "<folder>/x.hpp":
# the source tree's src/ would expose every other layer as well.
function(pelk_prefixed_root out folder)
  get_filename_component(prefix ${folder} NAME)
  set(root ${PROJECT_BINARY_DIR}/include-roots/${prefix})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${prefix})
    file(CREATE_LINK ${folder} ${root}/${prefix} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()
