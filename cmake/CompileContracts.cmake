# cmake -DSOLCJS=<solcjs> -DSOURCE_DIR=<dir of *.sol> -DOUTPUT_DIR=<dir> -DCACHE_DIR=<dir>
#       -P CompileContracts.cmake
# Compiles every *.sol of SOURCE_DIR with solcjs into OUTPUT_DIR, through a cache that the
# build folders of one tree share: the compile takes a core for twenty seconds, and the
# Release and both sanitizer builds need the same output. An entry is named by the hash of
# the compiler's version, its options and every source, and is published whole by a rename.
file(GLOB sources ${SOURCE_DIR}/*.sol)
list(SORT sources)
set(options --bin --abi --optimize)
get_filename_component(solc_package ${SOLCJS}/../../solc/package.json ABSOLUTE)
file(SHA256 ${solc_package} key)
string(APPEND key "${options}")
foreach(source IN LISTS sources)
  get_filename_component(name ${source} NAME)
  file(SHA256 ${source} digest)
  string(APPEND key " ${name}:${digest}")
endforeach()
string(SHA256 key "${key}")
set(entry ${CACHE_DIR}/${key})

if(NOT IS_DIRECTORY ${entry})
  string(RANDOM LENGTH 12 suffix)
  set(scratch ${CACHE_DIR}/.${key}.${suffix})
  file(MAKE_DIRECTORY ${scratch})
  execute_process(
    COMMAND ${SOLCJS} ${options} --base-path ${SOURCE_DIR} -o ${scratch} ${sources}
    WORKING_DIRECTORY ${SOURCE_DIR}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    file(REMOVE_RECURSE ${scratch})
    message(FATAL_ERROR "solcjs failed (${result}) compiling the contracts of ${SOURCE_DIR}")
  endif()
  # Another build may have published the same entry meanwhile; either copy is the same.
  file(RENAME ${scratch} ${entry} RESULT renamed)
  if(NOT renamed EQUAL 0)
    file(REMOVE_RECURSE ${scratch})
  endif()
endif()

file(REMOVE_RECURSE ${OUTPUT_DIR})
file(COPY ${entry}/ DESTINATION ${OUTPUT_DIR})
