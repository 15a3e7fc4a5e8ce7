# ccache for every compile when it is installed. The test programs use a precompiled header,
# which ccache caches only when told that the header's macros and the build's time stamps
# cannot change the result (pch_defines, time_macros: no source reads __DATE__ or __TIME__)
# and that a header written just before a compile may be trusted (include_file_mtime/ctime:
# the .gch is always that new). The launcher sets this so that every build folder gets it,
# including one configured by hand; a CCACHE_SLOPPINESS of the caller's is kept.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  string(REPLACE "," ";" sloppiness "$ENV{CCACHE_SLOPPINESS}")
  list(APPEND sloppiness pch_defines time_macros include_file_mtime include_file_ctime)
  list(REMOVE_DUPLICATES sloppiness)
  list(JOIN sloppiness "," sloppiness)
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=${sloppiness} ${CCACHE_PROGRAM})
endif()
