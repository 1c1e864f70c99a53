#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/memory.h"

namespace vorl::platform {
namespace {

// Huge pages on request, and address space neither limited nor strictly accounted.
bool system_lets_the_heap_reserve() {
  auto first_line = [](const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
  };
  struct rlimit as, data;
  return first_line("/sys/kernel/mm/transparent_hugepage/enabled").find("[madvise]") != std::string::npos &&
         first_line("/proc/sys/vm/overcommit_memory") != "2" && ::getrlimit(RLIMIT_AS, &as) == 0 &&
         as.rlim_cur == RLIM_INFINITY && ::getrlimit(RLIMIT_DATA, &data) == 0 && data.rlim_cur == RLIM_INFINITY;
}

// The "THPeligible" line of the mapping that holds p in /proc/self/smaps; -1 when none holds it.
int huge_page_eligible(const void* p) {
  const auto at = reinterpret_cast<uintptr_t>(p);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    uintptr_t lo = 0, hi = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> lo >> dash >> hi && dash == '-') {
      inside = lo <= at && at < hi;
    } else if (inside && line.rfind("THPeligible:", 0) == 0) {
      return std::stoi(line.substr(12));
    }
  }
  return -1;
}

// Large blocks, the ones a big batch is made of, come from memory that asks for huge pages; a
// block freed is handed out again rather than given back and faulted in anew.
TEST(PreferHugePages, LargeBlocksComeFromHugePageMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer brings its own allocator";
#endif
  if (!system_lets_the_heap_reserve()) GTEST_SKIP() << "no huge pages on request, or address space limited here";
  prefer_huge_pages();
  for (size_t mb : {8, 24}) {
    char* volatile block = static_cast<char*>(std::malloc(mb << 20));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(huge_page_eligible(block + (mb << 20) - 1), 1) << mb << " MB";  // the first 2 to 4 MB stay small
    std::free(block);
  }
}

}  // namespace
}  // namespace vorl::platform
