// A JSON document as a plain tree that keeps every member of an object, duplicates included, in
// the order written (the steps reader must see duplicate keys to reject them).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace vorl {

struct JMember;

struct JNode {
  enum Type { Null, Bool, Int, UInt, Float, String, Array, Object } type = Null;
  bool b = false;
  int64_t i = 0;
  uint64_t u = 0;
  double f = 0;
  std::string s;
  std::vector<JNode> items;                              // Array
  std::vector<JMember> members;                          // Object
};

// An object's member; declared after JNode because a pair of an incomplete type may not be named
// in its own class with every standard library.
struct JMember {
  std::string first;
  JNode second;
};

// Parses one whole document; the error is the reader's message with line and column.
Result<JNode> parse_json(std::string_view bytes);

}  // namespace vorl
