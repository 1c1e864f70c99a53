#include "lib/journal.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/datefmt.h"
#include "base/path.h"
#include "base/text.h"
#include "platform/fs.h"

namespace vorl {

namespace {

using nlohmann::json;

// The journal is written by hand in the one layout it has (two-blank indents, one value per
// line): a batch of a million files must not wait for a generic JSON tree to be built.
void put_escaped(std::string& out, std::string_view s) {
  size_t plain = 0;  // where the run of characters that need no escape began
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.substr(plain, i - plain));
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        fmt::format_to(std::back_inserter(out), "\\u{:04x}", static_cast<unsigned>(c));
    }
  }
  out.append(s.substr(plain));
}

void put_string(std::string& out, std::string_view s) {
  out.push_back('"');
  put_escaped(out, s);
  out.push_back('"');
}

// A path held as folder part and name, written as the one string it is.
void put_path(std::string& out, const SplitPath& p) {
  out.push_back('"');
  put_escaped(out, *p.dir);
  put_escaped(out, p.name());
  out.push_back('"');
}

void put_time(std::string& out, Instant t) {
  fmt::format_to(std::back_inserter(out),
                 "      {{\n        \"secs_since_epoch\": {},\n        \"nanos_since_epoch\": {}\n      }}", t.secs,
                 t.nanos);
}

}  // namespace

Result<std::string> journal_bytes(const Journal& j) {
  auto bad_utf8 = [](const fs::path& p) {
    return std::unexpected(make_error(fmt::format("{}: path contains invalid UTF-8 characters", paths::show(p))));
  };
  // A slash ends every sequence, so folder part and name are checked apart, each folder once.
  std::optional<KeptFolder> checked;
  auto is_utf8 = [&](const SplitPath& p) {
    if (p.dir != checked) {
      if (!text::is_utf8(*p.dir)) return false;
      checked = p.dir;
    }
    return text::is_utf8(p.name());
  };
  // Room for everything unless names need escapes: growing a journal of a million pairs step by
  // step copies it over and over.
  size_t size = 64 + j.times.size() * 192;
  for (const auto& [from, to] : j.pairs) size += from.dir->size() + from.name().size() + to.dir->size() + to.name().size() + 32;
  std::string out;
  out.reserve(size);
  out += "{\n  \"pairs\": [";
  for (size_t i = 0; i < j.pairs.size(); ++i) {
    const auto& [from, to] = j.pairs[i];
    if (!is_utf8(from)) return bad_utf8(from.path());
    if (!is_utf8(to)) return bad_utf8(to.path());
    out += i ? ",\n    [\n      " : "\n    [\n      ";
    put_path(out, from);
    out += ",\n      ";
    put_path(out, to);
    out += "\n    ]";
  }
  out += j.pairs.empty() ? "],\n" : "\n  ],\n";
  out += j.copy ? "  \"copy\": true,\n" : "  \"copy\": false,\n";
  out += "  \"times\": [";
  for (size_t i = 0; i < j.times.size(); ++i) {
    const auto& t = j.times[i];
    if (!text::is_utf8(t.path.native())) return bad_utf8(t.path);
    if (t.created.secs < 0 || t.modified.secs < 0) {
      return std::unexpected(make_error("SystemTime must be later than UNIX_EPOCH"));
    }
    out += i ? ",\n    [\n      " : "\n    [\n      ";
    put_string(out, t.path.native());
    out += ",\n";
    put_time(out, t.created);
    out += ",\n";
    put_time(out, t.modified);
    out += "\n    ]";
  }
  out += j.times.empty() ? "]\n}" : "\n  ]\n}";
  return out;
}

namespace {

// ---- reading ----------------------------------------------------------------------------------

// Reads a journal straight from the parser's events, without building a JSON tree first (a
// journal can hold a million pairs). Accepted: an object with "pairs" (required), "copy" and
// "times" in any order, other members ignored; or a bare array of pairs. A time is
// {"secs_since_epoch": s, "nanos_since_epoch": n} or [s, n]. Anything else is a mismatch; the
// parse still runs to the end so that a syntax error is reported as such.
// Entries: kept, or only checked (to learn whether a journal is readable and what kind it is).
enum class Entries { Keep, Check };

class JournalReader final : public nlohmann::json_sax<json> {
 public:
  explicit JournalReader(Entries entries) : keep_(entries == Entries::Keep) {}
  Journal journal;  // without keep, only its copy flag: the entries are checked, not stored
  bool mismatch = false;
  std::optional<std::string> syntax_error;

  bool null() override { return value(Event::Scalar); }
  bool boolean(bool b) override {
    flag_ = b;
    return value(Event::Bool);
  }
  bool number_integer(number_integer_t) override { return value(Event::Scalar); }
  bool number_unsigned(number_unsigned_t n) override {
    number_ = n;
    return value(Event::Unsigned);
  }
  bool number_float(number_float_t, const string_t&) override { return value(Event::Scalar); }
  bool string(string_t& s) override {
    text_ = &s;
    return value(Event::String);
  }
  bool binary(binary_t&) override { return value(Event::Scalar); }
  bool start_object(std::size_t) override { return value(Event::Object); }
  bool start_array(std::size_t) override { return value(Event::Array); }
  bool key(string_t& k) override {
    if (!mismatch && !frames_.empty()) frames_.back().member = k;
    return true;
  }
  bool end_object() override { return end(); }
  bool end_array() override { return end(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    syntax_error = e.what();
    return false;
  }

 private:
  enum class Event { Scalar, Bool, Unsigned, String, Object, Array };
  enum class In { Top, Members, Pairs, Pair, TimesList, Times, TimeMembers, TimeArray, Skipped };
  struct Frame {
    In in;
    size_t count = 0;  // values seen so far
    std::string member;
    size_t depth = 0;  // Skipped: containers open inside
  };
  bool keep_;
  std::vector<Frame> frames_{{In::Top}};
  bool flag_ = false;
  uint64_t number_ = 0;
  std::string* text_ = nullptr;
  bool seen_pairs_ = false, seen_copy_ = false, seen_times_ = false;
  std::string first_, second_;                   // the pair being read
  JournalTimes times_;                           // the times entry being read
  std::optional<uint64_t> secs_, nanos_;         // the time being read

  bool fail() {
    mismatch = true;
    return true;
  }
  void push(In in) { frames_.push_back({in}); }

  bool value(Event e) {
    if (mismatch) return true;
    Frame& f = frames_.back();
    const size_t n = f.count++;
    const bool open = e == Event::Object || e == Event::Array;
    switch (f.in) {
      case In::Top:
        if (e == Event::Object) push(In::Members);
        else if (e == Event::Array) push(In::Pairs);
        else return fail();
        return true;
      case In::Members: {
        bool& seen = f.member == "pairs" ? seen_pairs_ : f.member == "copy" ? seen_copy_ : seen_times_;
        if (f.member != "pairs" && f.member != "copy" && f.member != "times") {
          if (open) push(In::Skipped);
          return true;
        }
        if (seen) return fail();  // the same member twice
        seen = true;
        if (f.member == "copy") {
          if (e != Event::Bool) return fail();
          journal.copy = flag_;
        } else if (e != Event::Array) {
          return fail();
        } else {
          push(f.member == "pairs" ? In::Pairs : In::TimesList);
        }
        return true;
      }
      case In::Pairs:
        if (e != Event::Array) return fail();
        push(In::Pair);
        return true;
      case In::Pair:
        if (e != Event::String || n > 1) return fail();
        (n == 0 ? first_ : second_) = std::move(*text_);
        return true;
      case In::TimesList:
        if (e != Event::Array) return fail();
        push(In::Times);
        return true;
      case In::Times:
        if (n == 0 && e == Event::String) {
          times_.path = std::move(*text_);
        } else if ((n == 1 || n == 2) && open) {
          secs_.reset();
          nanos_.reset();
          push(e == Event::Object ? In::TimeMembers : In::TimeArray);
        } else {
          return fail();
        }
        return true;
      case In::TimeMembers: {
        auto& slot = f.member == "secs_since_epoch" ? secs_ : nanos_;
        if (e != Event::Unsigned || (f.member != "secs_since_epoch" && f.member != "nanos_since_epoch") || slot) {
          return fail();
        }
        slot = number_;
        return true;
      }
      case In::TimeArray:
        if (e != Event::Unsigned || n > 1) return fail();
        (n == 0 ? secs_ : nanos_) = number_;
        return true;
      case In::Skipped:
        if (open) ++f.depth;
        return true;
    }
    return true;
  }

  // Nanoseconds beyond a second carry into the seconds.
  std::optional<Instant> instant() const {
    if (!secs_ || !nanos_ || *nanos_ > UINT32_MAX) return std::nullopt;
    const uint64_t total = *secs_ + *nanos_ / 1'000'000'000;
    if (total > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return Instant{static_cast<int64_t>(total), static_cast<uint32_t>(*nanos_ % 1'000'000'000)};
  }

  bool end() {
    if (mismatch) return true;
    Frame& f = frames_.back();
    if (f.in == In::Skipped && f.depth > 0) {
      --f.depth;
      return true;
    }
    const In in = f.in;
    const size_t n = f.count;
    frames_.pop_back();
    switch (in) {
      case In::Members:
        if (!seen_pairs_) return fail();
        break;
      case In::Pair:
        if (n != 2) return fail();
        if (keep_) journal.pairs.emplace_back(std::move(first_), std::move(second_));
        break;
      case In::Times:
        if (n != 3) return fail();
        if (keep_) journal.times.push_back(std::move(times_));
        break;
      case In::TimeMembers:
      case In::TimeArray: {
        auto t = instant();
        if (!t) return fail();
        (frames_.back().count == 2 ? times_.created : times_.modified) = *t;
        break;
      }
      default:
        break;
    }
    return true;
  }
};

// The reader's message without its "[json.exception.parse_error.101] " tag.
std::string reader_message(std::string_view m) {
  if (m.starts_with('[')) {
    if (auto end = m.find("] "); end != std::string_view::npos) m.remove_prefix(end + 2);
  }
  return std::string(m);
}

}  // namespace

fs::path journal_path(const fs::path& folder, Instant started) {
  // Fixed-width fields: the byte order of the names is their order in time.
  return folder / (format_time(started, "%Y%m%d-%H%M%S%.6f").value_or("") + ".json");
}

namespace {

// A journal's name as the wall-clock time it shows, in microseconds counted as if that time were
// UTC (only for stepping from one name to the next); nothing for names of another layout.
std::optional<int64_t> name_micros(std::string_view name) {
  tm t{};
  int micros = 0, used = 0;
  const std::string text(name);
  if (std::sscanf(text.c_str(), "%4d%2d%2d-%2d%2d%2d.%6d.json%n", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                  &t.tm_min, &t.tm_sec, &micros, &used) != 7 ||
      used != static_cast<int>(text.size()) || text.size() != 27) {
    return std::nullopt;
  }
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  return static_cast<int64_t>(timegm(&t)) * 1'000'000 + micros;
}

fs::path name_of_micros(const fs::path& folder, int64_t micros) {
  const time_t secs = static_cast<time_t>(micros / 1'000'000);
  tm t{};
  gmtime_r(&secs, &t);
  return folder / fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}.{:06}.json", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                              t.tm_hour, t.tm_min, t.tm_sec, micros % 1'000'000);
}

}  // namespace

fs::path next_journal_path(const fs::path& file) {
  const auto micros = name_micros(file.filename().native());
  const fs::path folder = file.parent_path();
  return micros ? name_of_micros(folder, *micros + 1) : folder / ("0" + file.filename().native());
}

fs::path fresh_journal_path(const fs::path& folder, Instant started) {
  fs::path file = journal_path(folder, started);
  const auto mine = name_micros(file.filename().native());
  std::optional<int64_t> newest;
  if (auto entries = platform::list_dir(folder)) {
    for (size_t i = 0; i < entries->size(); ++i) {
      auto m = name_micros(entries->name(i));
      if (m && (!newest || *m > *newest)) newest = m;
    }
  }
  if (mine && newest && *mine <= *newest) return name_of_micros(folder, *newest + 1);
  return file;
}

Result<void> write_journal(const fs::path& file, const Journal& j) {
  auto bytes = journal_bytes(j);
  if (!bytes) return std::unexpected(bytes.error());
  return platform::write_file_atomic(file, *bytes);
}

namespace {

Result<Journal> read(const fs::path& file, Entries entries) {
  auto bytes = platform::read_file(file);
  if (!bytes) return std::unexpected(bytes.error());
  JournalReader reader(entries);
  try {
    json::sax_parse(*bytes, &reader);
  } catch (const json::exception& e) {
    return std::unexpected(make_error(reader_message(e.what())));
  }
  if (reader.syntax_error) return std::unexpected(make_error(reader_message(*reader.syntax_error)));
  if (reader.mismatch) return std::unexpected(make_error("data did not match any variant of untagged enum Any"));
  return std::move(reader.journal);
}

}  // namespace

Result<Journal> read_journal(const fs::path& file) { return read(file, Entries::Keep); }

std::vector<fs::path> history(const fs::path& folder) {
  auto entries = platform::list_dir(folder);
  if (!entries) return {};
  std::vector<std::string> names;
  for (size_t i = 0; i < entries->size(); ++i) {
    const std::string_view name = entries->name(i);
    if (paths::extension(name) == "json") names.emplace_back(name);
  }
  std::sort(names.begin(), names.end(), std::greater<>());
  std::vector<fs::path> out;
  out.reserve(names.size());
  for (const auto& n : names) out.push_back(folder / n);
  return out;
}

std::optional<fs::path> last_undoable(const fs::path& folder) {
  for (auto& p : history(folder)) {
    auto j = read(p, Entries::Check);  // readable and not a copy batch; undo reads it again in full
    if (j && !j->copy) return std::move(p);
  }
  return std::nullopt;
}

}  // namespace vorl
