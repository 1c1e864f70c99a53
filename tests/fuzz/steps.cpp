// Steps files, inline JSON steps and presets (one reader): no crash, whatever the nesting, and
// every refusal carries a message.
#include "harness.h"
#include "lib/step.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto p = vorl::parse_preset({reinterpret_cast<const char*>(data), size});
  if (!p && p.error().message.empty()) fuzz::fail("a refused document without a message");
  return 0;
}
