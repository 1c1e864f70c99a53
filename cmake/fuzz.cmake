# Fuzzing build (-DVORL_FUZZ=ON, clang only): everything is compiled with libFuzzer's coverage
# instrumentation and with AddressSanitizer and UndefinedBehaviorSanitizer, which abort on the first
# report; tests/fuzz adds one harness per reader and parser. scripts/fuzz.sh builds and runs them.
option(VORL_FUZZ "Build the libFuzzer harnesses of tests/fuzz (needs clang)" OFF)
if(VORL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VORL_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++-16")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()
