// Inside the pipeline: for each kind of step, what it builds once per run (prepare) and what it
// does to one file's name (run). The text steps live in text_steps.cpp, Case/Remove/Extension in
// cleanup.cpp, Number/Date/Parent/Times/Content in insert_steps.cpp.
#pragma once
#include <string>

#include "lib/pipeline.h"

namespace vorl {

struct Work {
  std::string& stem;
  std::string& ext;
  Ctx& ctx;
};

Prepared prepare_step(const step::Replace& s);
Prepared prepare_step(const step::Case& s);
Prepared prepare_step(const step::Remove& s);
Prepared prepare_step(const step::Translate& s);
Prepared prepare_step(const step::Regex& s);
template <class S>
Prepared prepare_step(const S&) { return {}; }

void run(const step::SetName& s, const Prepared& p, Work& w);
void run(const step::Replace& s, const Prepared& p, Work& w);
void run(const step::Add& s, const Prepared& p, Work& w);
void run(const step::Remove& s, const Prepared& p, Work& w);
void run(const step::Case& s, const Prepared& p, Work& w);
void run(const step::Extension& s, const Prepared& p, Work& w);
void run(const step::Number& s, const Prepared& p, Work& w);
void run(const step::Date& s, const Prepared& p, Work& w);
void run(const step::Parent& s, const Prepared& p, Work& w);
void run(const step::Move& s, const Prepared& p, Work& w);
void run(const step::Translate& s, const Prepared& p, Work& w);
void run(const step::Regex& s, const Prepared& p, Work& w);
void run(const step::Times& s, const Prepared& p, Work& w);
void run(const step::Content& s, const Prepared& p, Work& w);

// Text functions the steps rest on.
std::string change_case(std::string_view text, Case mode);
std::string format_num(int64_t v, uint64_t pad, NumFormat format);

}  // namespace vorl
