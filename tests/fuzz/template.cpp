// Token templates: no crash when scanning or expanding (with every token's format applied to
// a real file's values), and every piece of a scanned template lies inside the template.
#include <functional>

#include "harness.h"
#include "meta/template.h"

namespace {

void inside(std::string_view piece, std::string_view whole) {
  if (piece.empty()) return;
  std::less_equal<const char*> le;
  if (!le(whole.data(), piece.data()) || !le(piece.data() + piece.size(), whole.data() + whole.size()))
    fuzz::fail("a piece of the template that points outside it");
}

void check(const vorl::meta::Part::Literal& l, std::string_view t) { inside(l.text, t); }
void check(const vorl::meta::Part::Token& k, std::string_view t) {
  inside(k.name, t);
  inside(k.format, t);
}
void check(const vorl::meta::Part::Optional& o, std::string_view t) {
  for (const auto& p : o.parts) std::visit([&](const auto& x) { check(x, t); }, p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string tmpl(reinterpret_cast<const char*>(data), size);
  for (const auto& p : vorl::meta::scan(tmpl)) std::visit([&](const auto& x) { check(x, tmpl); }, p.v);
  for (const auto& p : vorl::meta::tokens(tmpl)) std::visit([&](const auto& x) { check(x, tmpl); }, p.v);
  static const fuzz::MemFile file("template fuzzing\n");
  (void)vorl::meta::expand(tmpl, file.path);
  return 0;
}
