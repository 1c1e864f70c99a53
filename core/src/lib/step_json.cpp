// Reading steps files. Every failure inside a well-formed document collapses into one message, so
// the readers below only say whether they succeeded; a second line then says which step failed and
// why (the step's reader run again, noting the first field it could not take).
#include <array>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "base/nearest.h"
#include "lib/json_tree.h"
#include "lib/step.h"

namespace vorl {

namespace {

constexpr const char* kNoVariant = "data did not match any variant of untagged enum Any";

enum class Need { Required, Optional };

// Where a step's field values come from: an object's members by key, or the elements after the
// tag of the positional form, in declaration order.
struct Fields {
  // One of object and seq is set for reading; neither is needed when keys is set, since get then
  // returns before it looks at them.
  const JNode* object = nullptr;
  const std::vector<JNode>* seq = nullptr;
  size_t next = 1;
  bool ok = true;
  std::vector<std::string>* keys = nullptr;  // set: only list the keys asked for
  std::string* why = nullptr;                // set: the first reason for failing is written here

  // Only the first failure is written: ok is false from then on, so a later reason never replaces
  // the one that names the real cause.
  void fail(std::string reason) {
    if (ok && why) *why = std::move(reason);
    ok = false;
  }

  // The field's value, or nullptr when absent; a missing required field or a duplicate key fails.
  const JNode* get(const char* key, Need need) {
    // Nothing is read and ok stays true, so field() reports success and the && chain of a fill
    // runs on through its last field.
    if (keys) {
      keys->emplace_back(key);
      return nullptr;
    }
    const JNode* found = nullptr;
    // Position alone decides here, so only trailing fields can be left out; running off the end
    // counts as absent.
    if (seq) {
      if (next < seq->size()) found = &(*seq)[next++];
    } else {
      // The scan goes on after a match so that a second use of the key is noticed. Keys that no
      // field asks for are passed over without failing.
      for (const auto& [k, v] : object->members) {
        if (k != key) continue;
        if (found) fail(fmt::format("field \"{}\" is given twice", key));
        found = &v;
      }
    }
    if (!found && need == Need::Required) fail(fmt::format("missing field \"{}\"", key));
    return ok ? found : nullptr;
  }
  // An object has nothing left over to check, but a positional step must be used up: ["set_name",
  // "a", "b"] ends with next at 2 of 3 and is not done.
  bool done() const { return ok && (!seq || next == seq->size()); }
};

bool read(const JNode& v, std::string& out) {
  if (v.type != JNode::String) return false;
  out = v.s;
  return true;
}
bool read(const JNode& v, bool& out) {
  if (v.type != JNode::Bool) return false;
  out = v.b;
  return true;
}
// A whole number may sit in the node as UInt or as Int, so both are taken when the value fits: Int
// 5 gives 5, Int -1 fails instead of wrapping to a huge count.
bool read(const JNode& v, uint64_t& out) {
  if (v.type == JNode::UInt) out = v.u;
  else if (v.type == JNode::Int && v.i >= 0) out = static_cast<uint64_t>(v.i);
  else return false;
  return true;
}
bool read(const JNode& v, int64_t& out) {
  // The upper bound keeps a large UInt from turning negative: 9223372036854775808 is one past the
  // largest int64_t and fails.
  if (v.type == JNode::Int) out = v.i;
  else if (v.type == JNode::UInt && v.u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    out = static_cast<int64_t>(v.u);
  else return false;
  return true;
}

// An option value: "Name", {"Name": null} or, for variants with data, {"Name": data}. Returns the
// variant name and the data node (nullptr for none).
bool option(const JNode& v, std::string& name, const JNode*& data) {
  if (v.type == JNode::String) {
    name = v.s;
    data = nullptr;
    return true;
  }
  // Two members would leave it open which one is meant, so exactly one is taken. The data pointer
  // goes into the tree and is good only while the tree lives.
  if (v.type != JNode::Object || v.members.size() != 1) return false;
  name = v.members[0].first;
  data = v.members[0].second.type == JNode::Null ? nullptr : &v.members[0].second;
  return true;
}

// A unit-only enumeration spelled by its names.
template <class E, size_t N>
bool read_enum(const JNode& v, E& out, const std::array<const char*, N>& names) {
  std::string name;
  const JNode* data;
  // A name that carries data is refused, so {"Roman": 1} fails while {"Roman": null} reads like
  // "Roman".
  if (!option(v, name, data) || data) return false;
  for (size_t i = 0; i < N; ++i) {
    if (name == names[i]) {
      out = static_cast<E>(i);
      return true;
    }
  }
  return false;
}

// {"At": 3} gives kind At with n 3. Data is refused for Prefix and Suffix and demanded for At and
// FromEnd, so a bare "At" fails.
bool read(const JNode& v, Pos& out) {
  std::string name;
  const JNode* data;
  if (!option(v, name, data)) return false;
  if (name == "Prefix" || name == "Suffix") {
    out = {name == "Prefix" ? Pos::Prefix : Pos::Suffix, 0};
    return !data;
  }
  if (name == "At" || name == "FromEnd") {
    out.kind = name == "At" ? Pos::At : Pos::FromEnd;
    return data && read(*data, out.n);
  }
  return false;
}

bool read(const JNode& v, Ext& out) {
  std::string name;
  const JNode* data;
  if (!option(v, name, data)) return false;
  // The position in this list becomes the Ext::Kind, so it must follow the order of that
  // enumeration: "Set" at 3 is Ext::Set, the one kind that needs a text.
  static constexpr std::array<const char*, 5> names{"Lower", "Upper", "Remove", "Set", "FromContent"};
  for (size_t i = 0; i < names.size(); ++i) {
    if (name != names[i]) continue;
    out.kind = static_cast<Ext::Kind>(i);
    if (out.kind == Ext::Set) return data && read(*data, out.text);
    return !data;
  }
  return false;
}

// The names of each unit-only enumeration, in declaration order.
template <class E>
constexpr auto kNames = nullptr;
// read_enum turns a position into a value, so swapping two names would silently swap their
// meanings: "Roman" at 2 gives NumFormat::Roman. An enumeration without a list of its own gets the
// nullptr above, and reading it does not compile.
template <>
constexpr std::array<const char*, 4> kNames<NumFormat>{"Decimal", "Letters", "Roman", "Hex"};
template <>
constexpr std::array<const char*, 5> kNames<Case>{"Lower", "Upper", "Title", "Sentence", "Ap"};
template <>
constexpr std::array<const char*, 6> kNames<DateSource>{"Created", "Modified", "Today", "Added", "Opened", "Taken"};
template <>
constexpr std::array<const char*, 6> kNames<TimeSet>{"Keep", "Created", "Modified", "Added", "Taken", "Now"};
template <>
constexpr std::array<const char*, 2> kNames<ContentMode>{"Text", "Labels"};
template <>
constexpr std::array<const char*, 9> kNames<SortBy>{"Name",     "Path",  "Kind",    "Size",  "Created",
                                                    "Modified", "Added", "NewName", "Manual"};

// Limited to enumerations, so that Pos and Ext, which are structs, keep to their own readers.
template <class E>
  requires std::is_enum_v<E>
bool read(const JNode& v, E& out) {
  return read_enum(v, out, kNames<E>);
}

// What a field of each type takes, for the message about a value it could not take.
template <class T>
std::string wanted() {
  if constexpr (std::is_same_v<T, std::string>) return "a string";
  else if constexpr (std::is_same_v<T, bool>) return "true or false";
  else if constexpr (std::is_same_v<T, uint64_t>) return "a whole number, 0 or more";
  else if constexpr (std::is_same_v<T, int64_t>) return "a whole number";
  else if constexpr (std::is_same_v<T, Pos>) return "one of Prefix, Suffix, {\"At\": N}, {\"FromEnd\": N}";
  else if constexpr (std::is_same_v<T, Ext>) return "one of Lower, Upper, Remove, {\"Set\": \"TEXT\"}, FromContent";
  else {
    // This opening is 7 characters long, so the size test below is false for the first name alone
    // and puts a comma before each later one.
    std::string out = "one of ";
    for (const char* n : kNames<T>) out.append(out.size() > 7 ? ", " : "").append(n);
    return out;
  }
}

// False means f has failed and, where a reason is wanted, holds it. An absent optional field is a
// success that leaves the member at its default. A null is a value, not an absence, so {"keep":
// null} fails as not being a string.
template <class T>
bool field(Fields& f, const char* key, Need need, T& out) {
  const JNode* v = f.get(key, need);
  if (!f.ok) return false;
  if (!v || read(*v, out)) return true;
  f.fail(fmt::format("\"{}\" takes {}", key, wanted<T>()));
  return false;
}
#define REQ(key, member) field(f, key, Need::Required, s.member)
#define OPT(key, member) field(f, key, Need::Optional, s.member)

// The order of the fields in each fill is part of the file format: positional steps are read by it
// and step_fields lists by it. Required fields come first, since a positional step can drop only
// its tail: ["add", "x", "Prefix"] leaves overwrite false. A new field belongs at the end, as
// optional, or existing files stop reading.
bool fill(Fields& f, step::SetName& s) { return REQ("text", text); }
bool fill(Fields& f, step::Replace& s) {
  return REQ("find", find) && REQ("with", with) && REQ("case_sensitive", case_sensitive) &&
         OPT("first_only", first_only) && OPT("wildcards", wildcards) && OPT("ignore_accents", ignore_accents);
}
bool fill(Fields& f, step::Add& s) { return REQ("text", text) && REQ("pos", pos) && OPT("overwrite", overwrite); }
bool fill(Fields& f, step::Remove& s) {
  return REQ("first", first) && REQ("last", last) && REQ("digits", digits) && REQ("symbols", symbols) &&
         REQ("trim", trim) && OPT("range_start", range_start) && OPT("range_end", range_end) &&
         OPT("chars", chars) && OPT("accents", accents) && OPT("windows_safe", windows_safe) &&
         OPT("double_spaces", double_spaces) && OPT("words", words);
}
bool fill(Fields& f, step::Case& s) { return REQ("mode", mode) && OPT("keep", keep); }
bool fill(Fields& f, step::Extension& s) { return REQ("mode", mode); }
// The struct's defaults do not stand in for the required fields: a number step with no "start"
// fails although start has a default of 1.
bool fill(Fields& f, step::Number& s) {
  return REQ("start", start) && REQ("step", step) && REQ("pad", pad) && REQ("pos", pos) && REQ("sep", sep) &&
         OPT("format", format) && OPT("per_folder", per_folder) && OPT("repeat", repeat) &&
         OPT("restart", restart) && OPT("carry", carry);
}
bool fill(Fields& f, step::Date& s) {
  return REQ("source", source) && REQ("format", format) && REQ("pos", pos) && REQ("sep", sep);
}
bool fill(Fields& f, step::Parent& s) { return REQ("levels", levels) && REQ("pos", pos) && REQ("sep", sep); }
bool fill(Fields& f, step::Move& s) {
  return REQ("start", start) && REQ("len", len) && REQ("pos", pos) && REQ("copy", copy);
}
bool fill(Fields& f, step::Translate& s) {
  return REQ("table", table) && OPT("case_sensitive", case_sensitive) && OPT("to_latin", to_latin);
}
bool fill(Fields& f, step::Regex& s) { return REQ("pattern", pattern) && REQ("with", with); }
bool fill(Fields& f, step::Times& s) { return REQ("created", created) && REQ("modified", modified); }
bool fill(Fields& f, step::Content& s) {
  return REQ("mode", mode) && REQ("words", words) && REQ("pos", pos) && REQ("sep", sep);
}
#undef REQ
#undef OPT

// A tag's index must be that of its type in Step: "add" at 2 makes a step::Add. A list left
// shorter than the variant would be filled with null pointers, which the comparison in fill_tagged
// cannot take.
constexpr std::array<const char*, std::variant_size_v<Step>> kTags{
    "set_name", "replace", "add", "remove", "case", "extension", "number",
    "date", "parent", "move", "translate", "regex", "times", "content"};

template <size_t I = 0>
bool fill_tagged(Fields& f, std::string_view tag, Step& out) {
  if constexpr (I < std::variant_size_v<Step>) {
    if (tag != kTags[I]) return fill_tagged<I + 1>(f, tag, out);
    // The step is built aside and moved out only when complete, so a failure halfway leaves out as
    // it was. A matching tag settles the type: no other is tried after it.
    std::variant_alternative_t<I, Step> s{};
    if (!fill(f, s)) return false;
    if (!f.done()) {
      f.fail("more values than the step has fields");
      return false;
    }
    out = std::move(s);
    return true;
  } else {
    // Reached once the tag has matched none of the types. The closest one is suggested if there is
    // one, else they are all listed.
    std::vector<std::string_view> tags(kTags.begin(), kTags.end());
    auto guess = nearest(tag, tags);
    f.fail(guess ? fmt::format("unknown type (did you mean {}?)", *guess)
                 : fmt::format("unknown type (the types: {})", listed(tags)));
    return false;
  }
}

bool read(const JNode& v, Step& out, std::string* why = nullptr) {
  Fields f{.why = why};
  const JNode* tag = nullptr;
  if (v.type == JNode::Object) {
    f.object = &v;
    tag = f.get("type", Need::Required);
  } else if (v.type == JNode::Array && !v.items.empty()) {
    f.seq = &v.items;
    tag = &v.items[0];
  }
  if (tag && tag->type == JNode::String) return fill_tagged(f, tag->s, out);
  // Covers the cases where get wrote nothing: a value that is neither object nor list, an empty
  // list, or a tag that is not a string. A reason already there, such as a missing "type", is
  // kept.
  if (why && why->empty()) *why = "a step is an object with a \"type\", or a list that starts with the type";
  return false;
}

// An empty list is a valid list of no steps. On failure out keeps the steps read before the bad
// one, so the caller must discard it.
bool read(const JNode& v, std::vector<Step>& out) {
  if (v.type != JNode::Array) return false;
  out.clear();
  out.reserve(v.items.size());
  for (const auto& item : v.items) {
    Step s;
    if (!read(item, s)) return false;
    out.push_back(std::move(s));
  }
  return true;
}

bool read_sort(const JNode* v, std::optional<std::pair<SortBy, bool>>& out) {
  out.reset();
  if (!v || v->type == JNode::Null) return true;
  // Exactly a key and a direction, as in ["Size", true] for descending size; out is set only once
  // both have been read.
  if (v->type != JNode::Array || v->items.size() != 2) return false;
  std::pair<SortBy, bool> p;
  if (!read(v->items[0], p.first) || !read(v->items[1], p.second)) return false;
  out = p;
  return true;
}

bool read_preset(const JNode& v, Preset& out) {
  if (v.type == JNode::Object) {
    Fields f{.object = &v};
    const JNode* steps = f.get("steps", Need::Required);
    const JNode* sort = f.get("sort", Need::Optional);
    // The test of f.ok must come first: steps is null when the field is missing or given twice.
    return f.ok && read(*steps, out.steps) && read_sort(sort, out.sort);
  }
  // The positional form of a preset: the list of steps, then perhaps the sort. A bare list of one
  // or two steps also has this shape, but its first item does not read as a list of steps, as a
  // positional step starts with a string and a string is no step.
  if (v.type == JNode::Array && (v.items.size() == 1 || v.items.size() == 2)) {
    return read(v.items[0], out.steps) && read_sort(v.items.size() == 2 ? &v.items[1] : nullptr, out.sort);
  }
  return false;
}

template <size_t... I>
void list_fields(std::vector<std::pair<std::string, std::vector<std::string>>>& out, std::index_sequence<I...>) {
  auto one = [&](size_t i, auto step) {
    auto& [tag, keys] = out.emplace_back(kTags[i], std::vector<std::string>{});
    Fields f{.keys = &keys};
    // The same fill that reads a step names its fields, so the listing cannot drift from the
    // reader. The step passed in is a throwaway.
    fill(f, step);
  };
  (one(I, std::variant_alternative_t<I, Step>{}), ...);
}

}  // namespace

std::vector<std::pair<std::string, std::vector<std::string>>> step_fields() {
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  list_fields(out, std::make_index_sequence<std::variant_size_v<Step>>{});
  return out;
}

Step replace_step(std::string find, std::string with) {
  return step::Replace{.find = std::move(find), .with = std::move(with), .case_sensitive = true};
}

namespace {

// The line that says which step of a document that could not be read is wrong, and how.
std::string explain(const JNode& doc) {
  // Called once both readings of the document have failed; it looks at the outer shape first, then
  // at the steps in order, and stops at the first that does not read.
  const JNode* steps = &doc;
  if (doc.type == JNode::Object) {
    steps = nullptr;
    for (const auto& [k, v] : doc.members)
      if (k == "steps") steps = &v;
    if (!steps) return "a steps file is a list of steps, or an object with a \"steps\" list";
  }
  if (steps->type != JNode::Array) return "the steps are a list: [{\"type\": ...}, ...]";
  for (size_t i = 0; i < steps->items.size(); ++i) {
    const JNode& item = steps->items[i];
    // Fresh for each step, because read adds its general message only while this is empty.
    std::string why;
    Step s;
    if (read(item, s, &why)) continue;
    const JNode* tag = item.type == JNode::Array && !item.items.empty() ? &item.items[0] : nullptr;
    for (const auto& [k, v] : item.members)
      if (k == "type") tag = &v;
    // Steps are counted from 1 for the user: a number step at index 1 with only "start" and "step"
    // gives: step 2 (number): missing field "pad".
    if (tag && tag->type == JNode::String) return fmt::format("step {} ({}): {}", i + 1, tag->s, why);
    return fmt::format("step {}: {}", i + 1, why);
  }
  // A bare list whose steps all read was already accepted by parse_preset, so only an object gets
  // here, and the message turns to its sort.
  return "the file order (\"sort\") is [ORDER, true or false], ORDER " + wanted<SortBy>();
}

}  // namespace

Result<Preset> parse_preset(std::string_view bytes) {
  auto doc = parse_json(bytes);
  if (!doc) return std::unexpected(doc.error());
  Preset p;
  if (read_preset(*doc, p)) return p;
  // The failed attempt may have left steps behind, for instance when they were fine and the sort
  // was not.
  p = {};
  if (read(*doc, p.steps)) return p;
  return std::unexpected(make_error(std::string(kNoVariant) + "\n" + explain(*doc)));
}

}  // namespace vorl
