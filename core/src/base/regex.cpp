#define PCRE2_CODE_UNIT_WIDTH 8
#include "base/regex.h"

#include <pcre2.h>

#include <cstdint>

#include "base/library.h"

namespace vorl {

namespace {

// PCRE2, loaded by base/library the first time a pattern is compiled: most runs compile none.
// Every other use of it follows a compiled pattern. Each member is the pcre2_ function of its
// name, of the type its header declares.
#define VORL_PCRE2_FUNCTIONS(X)                                                                             \
  X(compile) X(code_free) X(get_error_message) X(jit_compile) X(match_context_create) X(match_context_free) \
  X(jit_stack_create) X(jit_stack_free) X(jit_stack_assign) X(set_match_limit) X(set_depth_limit)         \
  X(match_data_create_from_pattern) X(match_data_free) X(get_ovector_count) X(get_ovector_pointer) X(match) \
  X(substring_number_from_name) X(pattern_info)
#define VORL_PCRE2_MEMBER(f) decltype(&pcre2_##f) f;
#define VORL_PCRE2_FIND(f) &&s.find(p.f, VORL_SYMBOL(pcre2_##f))

struct Pcre2 {
  VORL_PCRE2_FUNCTIONS(VORL_PCRE2_MEMBER)
};

// Nullptr, with the line that says why in `why`, when the library or a function is missing.
const Pcre2* pcre2(std::string* why = nullptr) {
  static Pcre2 p;
  static const auto loaded = library::load({.name = "PCRE2", .file = "libpcre2-8.so.0", .without = "patterns matched nothing"},
                                           [](library::Symbols& s) { return true VORL_PCRE2_FUNCTIONS(VORL_PCRE2_FIND); });
  if (!loaded && why) *why = loaded.error();
  return loaded ? &p : nullptr;
}

}  // namespace

// Backtracking budget per match: a pattern that needs more is treated as a failed match.
constexpr uint32_t kMatchLimit = 1'000'000;

struct RegexData {
  pcre2_code* code = nullptr;
  ~RegexData() { pcre2()->code_free(code); }
};

namespace {

// Per-thread match context with a JIT stack large enough for ordinary patterns.
pcre2_match_context* match_context() {
  struct Holder {
    const Pcre2* api = pcre2();
    pcre2_match_context* ctx = api->match_context_create(nullptr);
    pcre2_jit_stack* stack = api->jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
    Holder() {
      api->set_match_limit(ctx, kMatchLimit);
      api->set_depth_limit(ctx, kMatchLimit);
      api->jit_stack_assign(ctx, nullptr, stack);
    }
    ~Holder() {
      api->jit_stack_free(stack);
      api->match_context_free(ctx);
    }
  };
  thread_local Holder h;
  return h.ctx;
}

size_t next_char(std::string_view s, size_t i) {
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

}  // namespace

std::expected<Regex, std::string> Regex::compile(std::string_view pattern, MatchCase c) {
  std::string why;
  const Pcre2* api = pcre2(&why);
  if (!api) return std::unexpected(why);
  int err = 0;
  PCRE2_SIZE offset = 0;
  uint32_t opts = PCRE2_UTF | PCRE2_UCP | (c == MatchCase::Ignore ? PCRE2_CASELESS : 0);
  pcre2_code* code = api->compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), opts,
                                   &err, &offset, nullptr);
  if (!code) {
    PCRE2_UCHAR msg[256];
    api->get_error_message(err, msg, sizeof msg);
    std::string marker(offset > pattern.size() ? pattern.size() : offset, ' ');
    return std::unexpected("regex parse error:\n    " + std::string(pattern) + "\n    " + marker +
                           "^\nerror: " + reinterpret_cast<const char*>(msg));
  }
  api->jit_compile(code, PCRE2_JIT_COMPLETE);  // falls back to the interpreter where JIT is missing
  auto d = std::make_shared<RegexData>();
  d->code = code;
  Regex r;
  r.d_ = std::move(d);
  return r;
}

std::optional<std::vector<Regex::Groups>> Regex::matches(std::string_view s, size_t limit) const {
  const Pcre2* api = pcre2();  // loaded: this pattern was compiled
  std::vector<Groups> out;
  pcre2_match_data* md = api->match_data_create_from_pattern(d_->code, nullptr);
  const uint32_t pairs = api->get_ovector_count(md);
  size_t pos = 0;
  std::optional<size_t> last_end;
  bool failed = false;
  while (out.size() < limit && pos <= s.size()) {
    int rc = api->match(d_->code, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), pos, 0, md,
                         match_context());
    if (rc == PCRE2_ERROR_NOMATCH) break;
    if (rc < 0) {
      failed = true;
      break;
    }
    PCRE2_SIZE* ov = api->get_ovector_pointer(md);
    size_t start = ov[0], end = ov[1];
    if (start == end && last_end && *last_end == start) {
      // An empty match right after the previous match is not reported; look one character on.
      if (start >= s.size()) break;
      pos = next_char(s, start);
      continue;
    }
    Groups g(pairs);
    for (uint32_t i = 0; i < pairs; ++i) {
      if (ov[2 * i] != PCRE2_UNSET) g[i] = {ov[2 * i], ov[2 * i + 1], true};
    }
    out.push_back(std::move(g));
    last_end = end;
    if (start == end) {
      if (end >= s.size()) break;
      pos = next_char(s, end);
    } else {
      pos = end;
    }
  }
  api->match_data_free(md);
  if (failed) return std::nullopt;
  return out;
}

std::optional<bool> Regex::search(std::string_view s) const {
  auto m = matches(s, 1);
  if (!m) return std::nullopt;
  return !m->empty();
}

int Regex::group_number(std::string_view name) const {
  std::string n(name);
  int rc = pcre2()->substring_number_from_name(d_->code, reinterpret_cast<PCRE2_SPTR>(n.c_str()));
  return rc < 0 ? -1 : rc;
}

size_t Regex::group_count() const {
  uint32_t n = 0;
  pcre2()->pattern_info(d_->code, PCRE2_INFO_CAPTURECOUNT, &n);
  return n;
}

std::string regex_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    bool word = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
    // Any other printable ASCII character is literal when escaped; bytes above ASCII never need it.
    if (u < 0x80 && u > 0x20 && !word) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

namespace {

bool is_name_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The text of a group given by number or name; empty when it does not exist or took no part.
std::string_view group_text(const Regex& re, const Regex::Groups& g, std::string_view subject,
                            std::string_view ref) {
  size_t idx;
  bool numeric = !ref.empty() && ref.size() <= 10;
  uint64_t n = 0;
  for (char c : ref) {
    if (c < '0' || c > '9') numeric = false;
    else n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  if (numeric && n <= UINT32_MAX) {
    idx = n;
  } else {
    int k = re.group_number(ref);
    if (k < 0) return {};
    idx = static_cast<size_t>(k);
  }
  if (idx >= g.size() || !g[idx].set) return {};
  return subject.substr(g[idx].start, g[idx].end - g[idx].start);
}

void expand(const Regex& re, const Regex::Groups& g, std::string_view subject, std::string_view with,
            std::string& out) {
  while (!with.empty()) {
    size_t dollar = with.find('$');
    if (dollar == std::string_view::npos) break;
    out.append(with.substr(0, dollar));
    with.remove_prefix(dollar);
    if (with.size() >= 2 && with[1] == '$') {
      out.push_back('$');
      with.remove_prefix(2);
      continue;
    }
    std::string_view ref;
    size_t used = 0;
    if (with.size() >= 2 && with[1] == '{') {
      size_t close = with.find('}', 2);
      if (close != std::string_view::npos) {
        ref = with.substr(2, close - 2);
        used = close + 1;
      }
    } else {
      size_t k = 1;
      while (k < with.size() && is_name_char(with[k])) ++k;
      if (k > 1) {
        ref = with.substr(1, k - 1);
        used = k;
      }
    }
    if (used == 0) {  // not a reference: a plain dollar sign
      out.push_back('$');
      with.remove_prefix(1);
      continue;
    }
    out.append(group_text(re, g, subject, ref));
    with.remove_prefix(used);
  }
  out.append(with);
}

}  // namespace

std::optional<std::string> regex_replace(const Regex& re, std::string_view subject, std::string_view with,
                                         Replacement mode, Matches which, size_t* count) {
  auto found = re.matches(subject, which == Matches::First ? 1 : SIZE_MAX);
  if (!found) return std::nullopt;
  if (count) *count = found->size();
  if (found->empty()) return std::string(subject);
  std::string out;
  out.reserve(subject.size() + with.size());
  size_t last = 0;
  for (const auto& g : *found) {
    out.append(subject.substr(last, g[0].start - last));
    if (mode == Replacement::Literal) out.append(with);
    else expand(re, g, subject, with, out);
    last = g[0].end;
  }
  out.append(subject.substr(last));
  return out;
}

}  // namespace vorl
