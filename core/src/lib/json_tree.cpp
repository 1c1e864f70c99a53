#include "lib/json_tree.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace vorl {

namespace {

// Steps need four levels; a document nested deeper than this is refused before its tree (whose
// destruction recurses once per level) can exhaust the stack.
constexpr size_t kMaxDepth = 64;

// Builds a JNode tree from the reader's events.
struct Builder {
  using json = nlohmann::json;
  JNode root;
  std::vector<JNode*> stack;
  std::vector<std::string> keys;  // pending key per open object
  std::string error;
  bool too_deep = false;

  JNode& place(JNode n) {
    if (stack.empty()) {
      root = std::move(n);
      return root;
    }
    JNode* top = stack.back();
    if (top->type == JNode::Array) {
      top->items.push_back(std::move(n));
      return top->items.back();
    }
    top->members.emplace_back(std::move(keys.back()), std::move(n));
    return top->members.back().second;
  }
  bool value(JNode n) {
    place(std::move(n));
    return true;
  }
  bool null() { return value({}); }
  bool boolean(bool v) { return value({.type = JNode::Bool, .b = v}); }
  bool number_integer(json::number_integer_t v) { return value({.type = JNode::Int, .i = v}); }
  bool number_unsigned(json::number_unsigned_t v) { return value({.type = JNode::UInt, .u = v}); }
  bool number_float(json::number_float_t v, const std::string&) { return value({.type = JNode::Float, .f = v}); }
  bool string(std::string& v) { return value({.type = JNode::String, .s = std::move(v)}); }
  bool binary(json::binary_t&) { return false; }
  bool open() {
    too_deep = stack.size() >= kMaxDepth;
    return !too_deep;
  }
  bool start_object(std::size_t) {
    if (!open()) return false;
    stack.push_back(&place({.type = JNode::Object}));
    keys.emplace_back();
    return true;
  }
  bool key(std::string& k) {
    keys.back() = std::move(k);
    return true;
  }
  bool end_object() {
    stack.pop_back();
    keys.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    if (!open()) return false;
    stack.push_back(&place({.type = JNode::Array}));
    keys.emplace_back();
    return true;
  }
  bool end_array() {
    stack.pop_back();
    keys.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    error = ex.what();
    // Drop the library's "[json.exception.parse_error.101] " prefix; keep line and column.
    if (auto p = error.find("] "); error.rfind("[json.exception", 0) == 0 && p != std::string::npos)
      error.erase(0, p + 2);
    return false;
  }
};

// The reader's kind of message for the bracket that opens one level too many. The parse stopped
// there, so everything before it is well-formed JSON: only strings need skipping.
std::string too_deep_error(std::string_view bytes) {
  size_t depth = 0, line = 1, column = 0;
  bool in_string = false, escaped = false;
  for (const char c : bytes) {
    ++column;
    if (c == '\n') {
      ++line;
      column = 0;
    } else if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) break;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return fmt::format("parse error at line {}, column {}: nesting deeper than {} levels", line, column, kMaxDepth);
}

}  // namespace

Result<JNode> parse_json(std::string_view bytes) {
  Builder b;
  bool ok = nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &b, nlohmann::json::input_format_t::json, true);
  if (b.too_deep) return std::unexpected(make_error(too_deep_error(bytes)));
  if (!ok) return std::unexpected(make_error(b.error.empty() ? "invalid JSON" : b.error));
  return std::move(b.root);
}

}  // namespace vorl
