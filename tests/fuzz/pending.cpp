// The record of an unfinished batch: no crash; a record that reads has its whole appends within
// the file, and ends with them unless a torn append follows; cut back to its whole appends (as a
// batch that carries on does) it reads the same, untorn; and what it holds, recorded again, reads
// back the same.
#include <unistd.h>

#include <filesystem>

#include "harness.h"
#include "lib/pending.h"

namespace {

bool same(const std::vector<vorl::Placed>& a, const std::vector<vorl::Placed>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].source != b[i].source || a[i].at != b[i].at || a[i].id != b[i].id) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::MemFile file({reinterpret_cast<const char*>(data), size});
  auto rec = vorl::read_pending(file.path);
  if (!rec) return 0;
  if (rec->whole > size) fuzz::fail("whole appends beyond the end of the file");
  if (!rec->torn && rec->whole != size) fuzz::fail("bytes after the last whole append, and not torn");
  if (ftruncate(file.fd, static_cast<off_t>(rec->whole)) != 0) fuzz::fail("ftruncate");
  auto cut = vorl::read_pending(file.path);
  if (!cut || cut->torn || cut->began != rec->began || !same(cut->placed, rec->placed))
    fuzz::fail("a record cut back to its whole appends reads otherwise");

  static const std::filesystem::path folder = fuzz::memory_folder("pending");  // one per process
  std::filesystem::path written;
  {
    auto again = vorl::start_pending(folder / "batch.json", rec->began);
    if (!again) return 0;
    written = again->path;
    if (vorl::record(*again, rec->placed)) {
      auto back = vorl::read_pending(written);
      if (!back || back->torn || back->began != rec->began || !same(back->placed, rec->placed))
        fuzz::fail("a record written again reads back otherwise");
    }
  }
  std::filesystem::remove(written);
  return 0;
}
