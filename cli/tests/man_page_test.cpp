// The manual page cannot fall behind the code: it must name every option of the usage text, every
// step type with each of its fields, every token and every recipe.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

#include "lib/presets.h"
#include "lib/step.h"
#include "meta/template.h"

namespace {

std::string read(const char* path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The page as words: roff escapes that stand for plain characters undone.
std::string man_text() {
  std::string s = read(VORL_SOURCE_DIR "/docs/vorl.1");
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '-') {
      out += '-';
      ++i;
    } else if (s.compare(i, 4, "\\(->") == 0) {
      out += "→";
      i += 3;
    } else if (s[i] == '\\' && i + 2 < s.size() && s[i + 1] == 'f') {
      i += 2;  // a font change: \fB, \fI, \fR
    } else {
      out += s[i];
    }
  }
  return out;
}

// Whether `word` stands in `text` on its own: not as part of a longer word or option.
bool names(const std::string& text, const std::string& word) {
  auto inner = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; };
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    bool before = at == 0 || !inner(text[at - 1]);
    bool after = at + word.size() == text.size() || !inner(text[at + word.size()]);
    if (before && after) return true;
  }
  return false;
}

}  // namespace

TEST(ManPage, NamesEveryOptionAndMode) {
  const std::string page = man_text();
  const std::string usage = read(VORL_SOURCE_DIR "/cli/tests/usage.txt");
  std::set<std::string> options{"-h", "--help", "--version", "--recurse", "--", "-", "undo", "list"};
  const std::regex option(R"((^|[\s(|,])(--?[a-z][a-z-]*))");
  for (std::sregex_iterator it(usage.begin(), usage.end(), option), end; it != end; ++it) options.insert((*it)[2]);
  EXPECT_TRUE(options.contains("--skip-errors"));  // the usage text was read
  for (const auto& o : options) EXPECT_TRUE(names(page, o)) << o;
}

TEST(ManPage, NamesEveryStepFieldUnderItsStep) {
  const std::string page = man_text();
  const auto steps = vorl::step_fields();
  ASSERT_FALSE(steps.empty());
  for (const auto& [type, fields] : steps) {
    // Each step has a section of its own, up to the next section or heading.
    size_t at = page.find("\n.SS " + type + "\n");
    ASSERT_NE(at, std::string::npos) << type;
    size_t end = page.find("\n.S", at + 1);
    const std::string section = page.substr(at, end - at);
    for (const auto& f : fields) EXPECT_TRUE(names(section, f)) << type << "." << f;
  }
}

TEST(ManPage, NamesEveryToken) {
  const std::string page = man_text();
  for (auto t : vorl::meta::token_names()) EXPECT_NE(page.find("{" + std::string(t) + "}"), std::string::npos) << t;
}

TEST(ManPage, NamesEveryRecipe) {
  const std::string page = man_text();
  const auto all = vorl::recipes();
  for (size_t i = 0; i < all.size(); ++i)
    EXPECT_TRUE(names(page, std::to_string(i) + "  " + all[i].name))
        << i << " " << all[i].name;
}
