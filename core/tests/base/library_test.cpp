#include "base/library.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vorl;

// A library that loads hands over its functions; one that is missing, or lacks a function, is
// reported once, in one line that says what the run does without it.
TEST(Library, LoadsOrReportsWhyOnce) {
  (void)library::failures();  // whatever the suite's earlier tests left

  decltype(&std::strlen) length = nullptr;
  auto found = library::load({.name = "libc", .file = "libc.so.6"}, [&](library::Symbols& s) { return s.find(length, "strlen"); });
  ASSERT_TRUE(found.has_value()) << found.error();
  EXPECT_EQ(length("four"), 4u);
  EXPECT_EQ(library::failures(), std::vector<std::string>{});

  auto missing = library::load({.name = "Nonesuch", .file = "libnonesuch.so.9", .without = "nothing was done"},
                               [](library::Symbols&) { return true; });
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().starts_with("Nonesuch not loaded: libnonesuch.so.9: ")) << missing.error();
  EXPECT_TRUE(missing.error().ends_with("; nothing was done")) << missing.error();

  void (*absent)() = nullptr;
  auto lacking = library::load({.name = "libc", .file = "libc.so.6"}, [&](library::Symbols& s) {
    return s.find(length, "strlen") && s.find(absent, "vorl_no_such_function");
  });
  ASSERT_FALSE(lacking.has_value());
  EXPECT_NE(lacking.error().find("vorl_no_such_function"), std::string::npos) << lacking.error();
  EXPECT_EQ(lacking.error().find(';'), std::string::npos) << "nothing to say about what follows";

  EXPECT_EQ(library::failures(), (std::vector<std::string>{missing.error(), lacking.error()}));
  EXPECT_EQ(library::failures(), std::vector<std::string>{}) << "each line is handed over once";
}
