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
  X(match_data_create) X(match_data_free) X(get_ovector_count) X(get_ovector_pointer) X(match) \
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
  uint32_t pairs = 1;  // the whole match and each group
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
  uint32_t groups = 0;
  api->pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
  d->pairs = groups + 1;
  Regex r;
  r.d_ = std::move(d);
  return r;
}

namespace {

// Per-thread match data with room for `pairs` offsets, grown for the largest pattern seen: a rename
// matches each name once or a few times, and creating match data cost more than the match.
pcre2_match_data* match_data(uint32_t pairs) {
  struct Holder {
    pcre2_match_data* md = nullptr;
    uint32_t room = 0;
    ~Holder() {
      if (md) pcre2()->match_data_free(md);
    }
  };
  thread_local Holder h;
  if (h.room < pairs) {
    const Pcre2* api = pcre2();
    if (h.md) api->match_data_free(h.md);
    h.md = api->match_data_create(pairs, nullptr);
    h.room = pairs;
  }
  return h.md;
}

// Calls `each(ov)` for every non-overlapping match, left to right, at most `limit`; `ov` holds the
// pattern's pairs of offsets and is valid during the call only. False when matching failed.
template <class Each>
bool each_match(const RegexData& re, std::string_view s, size_t limit, const Each& each) {
  const Pcre2* api = pcre2();  // loaded: this pattern was compiled
  pcre2_match_data* md = match_data(re.pairs);
  const PCRE2_SIZE* ov = api->get_ovector_pointer(md);
  size_t found = 0, pos = 0;
  std::optional<size_t> last_end;
  while (found < limit && pos <= s.size()) {
    int rc = api->match(re.code, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), pos, 0, md, match_context());
    if (rc == PCRE2_ERROR_NOMATCH) break;
    if (rc < 0) return false;
    size_t start = ov[0], end = ov[1];
    if (start == end && last_end && *last_end == start) {
      // An empty match right after the previous match is not reported; look one character on.
      if (start >= s.size()) break;
      pos = next_char(s, start);
      continue;
    }
    each(ov);
    ++found;
    last_end = end;
    if (start == end) {
      if (end >= s.size()) break;
      pos = next_char(s, end);
    } else {
      pos = end;
    }
  }
  return true;
}

}  // namespace

std::optional<std::vector<Regex::Groups>> Regex::matches(std::string_view s, size_t limit) const {
  std::vector<Groups> out;
  const uint32_t pairs = d_->pairs;
  const bool ok = each_match(*d_, s, limit, [&](const PCRE2_SIZE* ov) {
    Groups g(pairs);
    for (uint32_t i = 0; i < pairs; ++i) {
      if (ov[2 * i] != PCRE2_UNSET) g[i] = {ov[2 * i], ov[2 * i + 1], true};
    }
    out.push_back(std::move(g));
  });
  if (!ok) return std::nullopt;
  return out;
}

std::optional<bool> Regex::search(std::string_view s) const {
  bool found = false;
  if (!each_match(*d_, s, 1, [&](const PCRE2_SIZE*) { found = true; })) return std::nullopt;
  return found;
}

int Regex::group_number(std::string_view name) const {
  std::string n(name);
  int rc = pcre2()->substring_number_from_name(d_->code, reinterpret_cast<PCRE2_SPTR>(n.c_str()));
  return rc < 0 ? -1 : rc;
}

size_t Regex::group_count() const { return d_->pairs - 1; }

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
// `ov` holds a match's offsets, as PCRE2 gives them: `pairs` of them.
std::string_view group_text(const Regex& re, const PCRE2_SIZE* ov, uint32_t pairs, std::string_view subject,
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
  if (idx >= pairs || ov[2 * idx] == PCRE2_UNSET) return {};
  return subject.substr(ov[2 * idx], ov[2 * idx + 1] - ov[2 * idx]);
}

void expand(const Regex& re, const PCRE2_SIZE* ov, uint32_t pairs, std::string_view subject,
            std::string_view with, std::string& out) {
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
    out.append(group_text(re, ov, pairs, subject, ref));
    with.remove_prefix(used);
  }
  out.append(with);
}

}  // namespace

std::optional<std::string> regex_replace(const Regex& re, std::string_view subject, std::string_view with,
                                         Replacement mode, Matches which, size_t* count) {
  // The text is built as the matches are found; an unchanged subject is copied once at the end.
  std::string out;
  size_t last = 0, found = 0;
  const uint32_t pairs = re.d_->pairs;
  const bool ok = each_match(*re.d_, subject, which == Matches::First ? 1 : SIZE_MAX, [&](const PCRE2_SIZE* ov) {
    if (found++ == 0) out.reserve(subject.size() + with.size());
    out.append(subject.substr(last, ov[0] - last));
    if (mode == Replacement::Literal) out.append(with);
    else expand(re, ov, pairs, subject, with, out);
    last = ov[1];
  });
  if (!ok) return std::nullopt;
  if (count) *count = found;
  if (found == 0) return std::string(subject);
  out.append(subject.substr(last));
  return out;
}

}  // namespace vorl
