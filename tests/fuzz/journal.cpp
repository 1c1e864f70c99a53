// Journals: no crash, and a journal that reads is written and read back the same (unless a
// path is not UTF-8, which the writer refuses).
#include <filesystem>

#include "harness.h"
#include "lib/journal.h"

namespace {

bool same(const vorl::Journal& a, const vorl::Journal& b) {
  if (a.pairs != b.pairs || a.copy != b.copy || a.times.size() != b.times.size()) return false;
  for (size_t i = 0; i < a.times.size(); ++i) {
    const auto &x = a.times[i], &y = b.times[i];
    if (x.path != y.path || x.created != y.created || x.modified != y.modified) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::MemFile file({reinterpret_cast<const char*>(data), size});
  auto first = vorl::read_journal(file.path);
  if (!first) return 0;
  static const std::filesystem::path folder = fuzz::memory_folder("journal");  // one per process
  const auto again = folder / "again.json";
  if (!vorl::write_journal(again, *first)) return 0;
  auto second = vorl::read_journal(again);
  if (!second) fuzz::fail("a journal written that does not read");
  if (!same(*first, *second)) fuzz::fail("a journal that reads back differently");
  return 0;
}
