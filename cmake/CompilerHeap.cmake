# g++ collects its garbage again and again while it compiles a batch of sources: a tenth of
# the time of a test batch, which allocates about 2 GB in all. Where the machine has room for
# it, 6 GiB a compile for PELK_COMPILE_JOBS compiles at once, g++ is let grow to 4 GiB before
# its first collection, which none of this project's batches reaches: a compile then holds up
# to 1.7 GB instead of 1.4 and takes a tenth less time. The scripts set PELK_COMPILE_JOBS to
# the jobs they build with; a build configured by hand counts the machine's cores.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  return()
endif()
cmake_host_system_information(RESULT pelk_cores QUERY NUMBER_OF_LOGICAL_CORES)
set(PELK_COMPILE_JOBS ${pelk_cores} CACHE STRING "Compiles run at once, for the compiler's heap")
cmake_host_system_information(RESULT pelk_memory_mib QUERY TOTAL_PHYSICAL_MEMORY)
if(PELK_COMPILE_JOBS GREATER 0)
  math(EXPR pelk_mib_a_job "${pelk_memory_mib} / ${PELK_COMPILE_JOBS}")
  if(pelk_mib_a_job GREATER_EQUAL 6144)
    add_compile_options(--param=ggc-min-heapsize=4194304)
  endif()
endif()
