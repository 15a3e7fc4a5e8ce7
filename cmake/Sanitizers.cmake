# PELK_SANITIZE: the sanitizers every target of this build is compiled and linked with, as
# -fsanitize takes them (address,undefined or thread). A fault stops the program at its first
# report, so that a test that trips one fails. scripts/test builds the tests this way in
# build-asan and build-tsan.
set(PELK_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address,undefined or thread")
if(PELK_SANITIZE)
  # -O1 is the optimisation the sanitizers are tuned for, and it halves the cost of compiling
  # instrumented code against -O2; the line tables stay for the reports' frames.
  set(CMAKE_CXX_FLAGS_RELEASE "-O1 -g1")
  add_compile_options(-fsanitize=${PELK_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${PELK_SANITIZE})
  # g++ 12 raises false -Wmaybe-uninitialized warnings on instrumented code (std::optional and
  # std::variant members it cannot follow through the checks); the Release build still turns
  # the warning into an error.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()
