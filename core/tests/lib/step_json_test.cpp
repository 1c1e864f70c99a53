/*
 * Checks how parse_preset turns JSON text into steps and an optional sort order, and what it says
 * when it refuses one. Texts that must parse go through ok, which hands the value back for checks
 * of its fields; texts that must fail stand in tables that a loop walks, comparing the error
 * message. Refusals come in two kinds: valid JSON of the wrong shape gives kNoVariant and a second
 * line, while broken or too deeply nested JSON gives a message with the line and column.
 */
#include <gtest/gtest.h>

#include "lib/step.h"

using namespace vorl;

namespace {

// Compared byte for byte, so a new wording in the parser has to be made here too.
constexpr const char* kNoVariant = "data did not match any variant of untagged enum Any";

// A wrong shape is told in one fixed line, then a line that says where.
std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

Preset ok(std::string_view json) {
  auto p = parse_preset(json);
  // EXPECT, as gtest's ASSERT macros cannot be used in a function that returns a value. After a
  // failure the caller goes on with an empty Preset.
  EXPECT_TRUE(p.has_value()) << json << ": " << (p ? "" : p.error().message);
  return p ? *p : Preset{};
}

}  // namespace

TEST(ParsePreset, AcceptedForms) {
  EXPECT_TRUE(ok("[]").steps.empty());
  EXPECT_FALSE(ok("[]").sort.has_value());
  // A null sort counts as none, and an unknown key is passed over instead of refused.
  EXPECT_FALSE(ok(R"({"steps": [], "sort": null, "other": 1})").sort.has_value());
  // Keys may come in any order: here sort stands before steps and mode before type, so the type is
  // not yet known when the step's first field is met.
  auto p = ok(R"({"sort": ["Modified", true], "steps": [{"mode": "Lower", "type": "case", "extra": 1}]})");
  ASSERT_TRUE(p.sort.has_value());
  EXPECT_EQ(p.sort->first, SortBy::Modified);
  EXPECT_TRUE(p.sort->second);
  ASSERT_EQ(p.steps.size(), 1u);
  EXPECT_EQ(std::get<step::Case>(p.steps[0]).mode, Case::Lower);

  // Positional steps, and the positional preset [steps, sort].
  auto pos = ok(R"([["add", "x", {"At": 2}], ["translate", "a=b"]])");
  ASSERT_EQ(pos.steps.size(), 2u);
  // The values after the type fill the fields in order: "x" is the text, {"At": 2} the position.
  EXPECT_EQ(std::get<step::Add>(pos.steps[0]).pos.kind, Pos::At);
  EXPECT_EQ(std::get<step::Add>(pos.steps[0]).pos.n, 2u);
  // A positional step may stop early when the fields left over have defaults.
  EXPECT_FALSE(std::get<step::Translate>(pos.steps[1]).to_latin);
  // Also a list of two lists, like the one above, but its first inner list starts with a step and
  // not with a type name, so it is read as steps and sort.
  auto tuple = ok(R"([[{"type": "case", "mode": "Upper"}], ["Size", false]])");
  EXPECT_EQ(tuple.sort->first, SortBy::Size);

  // Option values as strings, one-key objects and null-valued objects.
  auto opts = ok(R"([{"type": "extension", "mode": {"Set": ".JPG"}},
                     {"type": "add", "text": "x", "pos": {"Prefix": null}},
                     {"type": "number", "start": -5, "step": 1, "pad": 3, "pos": "Suffix", "sep": "", "carry": true}])");
  // The text is kept as written, with its dot and its capitals.
  EXPECT_EQ(std::get<step::Extension>(opts.steps[0]).mode.text, ".JPG");
  EXPECT_EQ(std::get<step::Add>(opts.steps[1]).pos.kind, Pos::Prefix);
  EXPECT_EQ(std::get<step::Number>(opts.steps[2]).start, -5);
}

TEST(ParsePreset, DefaultsFillMissingFields) {
  auto p = ok(R"([{"type": "replace", "find": "a", "with": "b", "case_sensitive": false},
                  {"type": "remove", "first": 1, "last": 2, "digits": false, "symbols": false, "trim": true}])");
  const auto& r = std::get<step::Replace>(p.steps[0]);
  EXPECT_FALSE(r.case_sensitive || r.first_only || r.wildcards || r.ignore_accents);
  const auto& rm = std::get<step::Remove>(p.steps[1]);
  EXPECT_EQ(rm.first, 1u);
  EXPECT_EQ(rm.range_end, 0u);
  EXPECT_TRUE(rm.words.empty());
}

TEST(ParsePreset, MalformedDocumentsFailWithOneMessage) {
  // All of these are valid JSON, so each must fail for its shape and not its syntax. The large
  // start, 9223372036854775808, is one more than a signed 64-bit integer holds.
  const char* bad[] = {
      R"({"sort": ["Name", false]})",                                         // no steps
      R"([{"type": "replace", "find": "a", "with": "b"}])",                   // case_sensitive is required
      R"([{"type": "add", "text": "x", "pos": "At"}])",                       // At needs a count
      R"([{"type": "add", "text": "x", "pos": {"At": -1}}])",
      R"([{"type": "add", "text": "x", "pos": {"At": 1, "Suffix": null}}])",
      R"([{"type": "number", "start": 1, "step": 1, "pad": 1.0, "pos": "Prefix", "sep": ""}])",
      R"([{"type": "number", "start": 9223372036854775808, "step": 1, "pad": 1, "pos": "Prefix", "sep": ""}])",
      R"([{"type": "set_name", "text": "a", "text": "b"}])",                   // duplicate field
      R"([{"type": "set_name", "type": "set_name", "text": "b"}])",
      R"([{"type": "rename", "text": "a"}])",                                // unknown tag
      R"([{"text": "a"}])",                                                  // no tag
      R"([{"type": "case", "mode": "lower"}])",                              // names are case-sensitive
      R"([{"type": "times", "created": "Keep", "modified": 1}])",
      R"([{"type": "move", "start": 1, "len": 1, "pos": "Prefix", "copy": "yes"}])",
      R"([["set_name", "a", "extra"]])",                                     // too many positional values
      R"({"steps": [], "sort": ["Name"]})",
      R"({"steps": [], "steps": []})",
      R"("text")",
      R"(42)",
  };
  for (const char* json : bad) {
    auto p = parse_preset(json);
    ASSERT_FALSE(p.has_value()) << json;
    EXPECT_EQ(first_line(p.error().message), kNoVariant) << json;
    EXPECT_NE(p.error().message.find('\n'), std::string::npos) << json;
  }
}

TEST(ParsePreset, SecondLineSaysWhichStepAndWhatIsWrong) {
  // Steps are counted from 1, and the type is shown as the text spells it, even an unknown one. A
  // near miss such as set_nme gets a suggestion, zap the whole list of types.
  const std::pair<const char*, const char*> cases[] = {
      {R"([{"type": "set_name", "text": "a"}, {"type": "replace", "find": "a"}])", "step 2 (replace): missing field \"with\""},
      {R"([{"type": "set_nme", "text": "a"}])", "step 1 (set_nme): unknown type (did you mean set_name?)"},
      {R"([{"type": "zap"}])", "step 1 (zap): unknown type (the types: set_name, replace, add, remove, case, "
                               "extension, number, date, parent, move, translate, regex, times, content)"},
      {R"([{"type": "case", "mode": "Loud"}])", "step 1 (case): \"mode\" takes one of Lower, Upper, Title, Sentence, Ap"},
      {R"([{"type": "add", "text": "a", "pos": {"At": -1}}])",
       "step 1 (add): \"pos\" takes one of Prefix, Suffix, {\"At\": N}, {\"FromEnd\": N}"},
      {R"([{"type": "set_name", "text": "a", "text": "b"}])", "step 1 (set_name): field \"text\" is given twice"},
      {R"([["set_name", "a", "extra"]])", "step 1 (set_name): more values than the step has fields"},
      {R"([{"text": "a"}])", "step 1: missing field \"type\""},
      {R"([3])", "step 1: a step is an object with a \"type\", or a list that starts with the type"},
      {R"({"steps": [], "sort": ["Name"]})",
       "the file order (\"sort\") is [ORDER, true or false], ORDER one of Name, Path, Kind, Size, Created, Modified, "
       "Added, NewName, Manual"},
      {R"({"step": []})", "a steps file is a list of steps, or an object with a \"steps\" list"},
  };
  for (const auto& [json, why] : cases) {
    auto p = parse_preset(json);
    ASSERT_FALSE(p.has_value()) << json;
    EXPECT_EQ(p.error().message, std::string(kNoVariant) + "\n" + why) << json;
  }
}

TEST(ParsePreset, SyntaxErrorsNameLineAndColumn) {
  for (const char* json : {"[", "[] []", "{\"steps\": [],}", "", "[\n  {\"type\": \"case\",\n  oops}]"}) {
    auto p = parse_preset(json);
    ASSERT_FALSE(p.has_value()) << json;
    EXPECT_NE(p.error().message, kNoVariant);
    // Only the two words are looked for; the position itself is left open here.
    EXPECT_NE(p.error().message.find("line"), std::string::npos) << p.error().message;
    EXPECT_NE(p.error().message.find("column"), std::string::npos) << p.error().message;
  }
}

// Steps need four levels; anything much deeper is refused as a syntax error at the bracket that
// goes one level too deep, whatever the depth (a million levels once overflowed the stack).
TEST(ParsePreset, DeepNestingIsASyntaxError) {
  struct Case {
    std::string json;
    std::string message;  // empty: the document parses (as a wrong shape)
  };
  const std::string deep(1'000'000, '[');
  // The list's bracket is level 1 at column 1, and the nth object opens level n + 1 at column 2 +
  // 5(n - 1). Level 65 is therefore the 64th object, at column 317.
  std::string objects = "[";
  for (int i = 0; i < 100'000; ++i) objects += "{\"a\":";
  const Case cases[] = {
      {std::string(64, '[') + std::string(64, ']'), ""},
      {std::string(65, '[') + std::string(65, ']'), "parse error at line 1, column 65: nesting deeper than 64 levels"},
      {"[\"[[\\\"\",\n " + std::string(70, '['), "parse error at line 2, column 65: nesting deeper than 64 levels"},
      {deep, "parse error at line 1, column 65: nesting deeper than 64 levels"},
      {objects, "parse error at line 1, column 317: nesting deeper than 64 levels"},
  };
  for (const auto& c : cases) {
    auto p = parse_preset(c.json);
    ASSERT_FALSE(p.has_value()) << c.json.substr(0, 80);
    // Text within the limit still fails, as nested lists are no steps, hence kNoVariant. The
    // output is cut to 80 characters because one text is a million long.
    EXPECT_EQ(first_line(p.error().message), c.message.empty() ? kNoVariant : c.message) << c.json.substr(0, 80);
  }
}
