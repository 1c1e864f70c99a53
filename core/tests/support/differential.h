// For tests that hold a small reader in the core against the library it stands in for: whether
// both found exactly the same (the same keys in the same order, numbers to the bit), and damaged
// copies of a file to compare them on.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "meta/readers.h"
#include "meta/value.h"

namespace vorl::testing {

// The shared corpus of real media files (VORL_CORPUS, if set).
inline std::filesystem::path corpus_root() {
  const char* env = std::getenv("VORL_CORPUS");
  return env ? env : "/work/shared/corpus";
}

// A source over bytes in memory, as the readers see a small file read whole.
inline meta::Source in_memory(std::string bytes, const char* name) {
  meta::Source s{name, platform::InFile{}, std::move(bytes)};
  s.file.size = s.head.size();
  return s;
}

inline bool same_value(const meta::Val& a, const meta::Val& b) {
  if (a.v.index() != b.v.index()) return false;
  if (auto* x = std::get_if<double>(&a.v)) {
    double y = std::get<double>(b.v);
    return std::memcmp(x, &y, sizeof y) == 0 || (std::isnan(*x) && std::isnan(y));
  }
  if (auto* x = std::get_if<Instant>(&a.v)) return *x == std::get<Instant>(b.v);
  return std::get<std::string>(a.v) == std::get<std::string>(b.v);
}

inline std::string shown(const meta::Map& m) {
  std::string out;
  for (const auto& [k, v] : m.items) {
    out += std::string(k) + "=";
    if (auto* s = std::get_if<std::string>(&v.v)) out += *s;
    else if (auto* d = std::get_if<double>(&v.v)) out += std::to_string(*d);
    else out += std::to_string(std::get<Instant>(v.v).secs);
    out += " ";
  }
  return out;
}

inline ::testing::AssertionResult same_map(const meta::Map& ours, const meta::Map& theirs, const char* library) {
  bool equal = ours.items.size() == theirs.items.size();
  for (size_t i = 0; equal && i < ours.items.size(); ++i)
    equal = ours.items[i].first == theirs.items[i].first && same_value(ours.items[i].second, theirs.items[i].second);
  if (equal) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "ours:  " << shown(ours) << "\n" << library << ": " << shown(theirs);
}

// A few bytes of the first `span` changed: at random, to a value that often means something, or by one.
inline std::string damaged(std::string b, size_t span, std::mt19937& rng) {
  span = std::min(span, b.size());
  if (span == 0) return b;
  for (int k = 0, n = 1 + static_cast<int>(rng() % 3); k < n; ++k) {
    size_t at = rng() % span;
    static constexpr unsigned char kSpecial[] = {0x00, 0x01, 0x02, 0xFF, 0x7F, 0x80};
    switch (rng() % 4) {
      case 0: b[at] = static_cast<char>(rng()); break;
      case 1: b[at] = static_cast<char>(kSpecial[rng() % std::size(kSpecial)]); break;
      case 2: b[at] = static_cast<char>(b[at] + 1); break;
      default: b[at] = static_cast<char>(b[at] - 1); break;
    }
  }
  return b;
}

}  // namespace vorl::testing
