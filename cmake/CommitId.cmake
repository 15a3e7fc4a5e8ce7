# pelk_commit_id(<target>): gives <target> the build's commit id as the header
# "pelk_commit_id.hpp" (PELK_COMMIT_ID, 40 lowercase hex digits). The header is refreshed on
# every build and rewritten only when the commit changed, so one file recompiles per commit.
# -DPELK_COMMIT_ID=<id> supplies the id where the sources are not a git checkout.
set(PELK_COMMIT_ID "" CACHE STRING "Commit id of the sources when they are not a git checkout")

function(pelk_commit_id target)
  set(dir ${PROJECT_BINARY_DIR}/generated/commit_id)
  set(header ${dir}/pelk_commit_id.hpp)
  add_custom_target(${target}_commit_id
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT=${header}
            -DGIVEN_ID=${PELK_COMMIT_ID} -P ${PROJECT_SOURCE_DIR}/cmake/WriteCommitId.cmake
    BYPRODUCTS ${header}
    VERBATIM)
  target_include_directories(${target} PRIVATE ${dir})
  add_dependencies(${target} ${target}_commit_id)
endfunction()
