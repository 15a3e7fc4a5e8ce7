# PELK_SANITIZE: the sanitizers every target of this build is compiled and linked with, as
# -fsanitize takes them (address,undefined or thread). A fault stops the program at its first
# report, so that a test that trips one fails. scripts/test builds the tests this way in
# build-asan and build-tsan.
set(PELK_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address,undefined or thread")
if(PELK_SANITIZE)
  # Optimising instrumented code is what makes a sanitizer build costly: UndefinedBehaviorSanitizer's
  # checks at -O1 cost about twice a Release compile, at -O0 about as much as one. The tests mostly
  # wait on local nodes and stubs, so AddressSanitizer's build runs unoptimised. ThreadSanitizer
  # costs about the same either way and runs far slower unoptimised, so it keeps -O1. The line
  # tables stay for the reports' frames.
  if(PELK_SANITIZE MATCHES "thread")
    set(CMAKE_CXX_FLAGS_RELEASE "-O1 -g1")
  else()
    set(CMAKE_CXX_FLAGS_RELEASE "-O0 -g1")
  endif()
  add_compile_options(-fsanitize=${PELK_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${PELK_SANITIZE})
  # g++ 12 raises false -Wmaybe-uninitialized warnings on instrumented code (std::optional and
  # std::variant members it cannot follow through the checks); the Release build still turns
  # the warning into an error.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()
