#include "lib/json_tree.h"

#include <nlohmann/json.hpp>

namespace vorl {

namespace {

// Builds a JNode tree from the reader's events.
struct Builder {
  using json = nlohmann::json;
  JNode root;
  std::vector<JNode*> stack;
  std::vector<std::string> keys;  // pending key per open object
  std::string error;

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
  bool start_object(std::size_t) {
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

}  // namespace

Result<JNode> parse_json(std::string_view bytes) {
  Builder b;
  bool ok = nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &b, nlohmann::json::input_format_t::json, true);
  if (!ok) return std::unexpected(make_error(b.error.empty() ? "invalid JSON" : b.error));
  return std::move(b.root);
}

}  // namespace vorl
