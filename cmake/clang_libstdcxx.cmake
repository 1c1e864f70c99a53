# libstdc++ 12 offers std::expected only when __cpp_concepts >= 202002L. Clang 16 implements what
# <expected> needs but still reports 201907L, so <expected> comes out empty and nothing builds.
# When that is the case, and only then, tell the library the truth about the compiler.
include(CheckCXXSourceCompiles)
unset(CMAKE_REQUIRED_FLAGS)  # try_compile follows CMAKE_CXX_STANDARD
check_cxx_source_compiles("#include <expected>
int main() { std::expected<int, int> e(1); return *e - 1; }" VORL_HAS_EXPECTED)
if(NOT VORL_HAS_EXPECTED AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(CMAKE_REQUIRED_FLAGS "-D__cpp_concepts=202002L -Wno-builtin-macro-redefined -Wno-macro-redefined")
  check_cxx_source_compiles("#include <expected>
int main() { std::expected<int, int> e(1); return *e - 1; }" VORL_HAS_EXPECTED_WITH_CONCEPTS)
  if(VORL_HAS_EXPECTED_WITH_CONCEPTS)
    add_compile_options(-D__cpp_concepts=202002L -Wno-builtin-macro-redefined -Wno-macro-redefined)
  endif()
endif()
unset(CMAKE_REQUIRED_FLAGS)
