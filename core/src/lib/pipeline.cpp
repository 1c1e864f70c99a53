/*
 * Turns one file's name into its new name: the name is cut into stem and extension, each step of
 * the pipeline edits the two in order, and they are joined again. Steps read the file's path and
 * times through Ctx, which works them out on first request and keeps them.
 */
#include "lib/pipeline.h"

#include "base/path.h"
#include "base/text.h"
#include "lib/step_run.h"
#include "platform/fs.h"

namespace vorl {

// Without a built path, the text comes from `file`; the other constructor fills `built`, so a null
// `file` is not dereferenced.
const fs::path& Ctx::path() {
  if (!built) built = fs::path(path_text());
  return *built;
}

const std::string& Ctx::path_text() {
  if (!built_text) built_text = built ? built->native() : file->text();
  return *built_text;
}

std::string Ctx::name_text() {
  if (file && file->named()) return text::lossy(file->name());
  return paths::file_name_text(path());
}

// One `now` serves both fields, so an unreadable file gets two equal times.
FileTimes Ctx::times() {
  if (!cell) {
    Instant now = vorl::now();
    auto st = platform::status(path());
    if (!st) cell = FileTimes{now, now};
    else cell = FileTimes{st->created.value_or(now), st->modified};
  }
  return *cell;
}

// `prepared[i]` must belong to `steps[i]`, so it is filled before `steps` is moved away.
Pipeline prepare(std::vector<Step> steps) {
  Pipeline p;
  p.prepared.reserve(steps.size());
  for (const Step& s : steps) p.prepared.push_back(std::visit([](const auto& x) { return prepare_step(x); }, s));
  p.steps = std::move(steps);
  return p;
}

std::pair<std::string, std::string> split(const fs::path& p, IsFolder folder) {
  return split_name(paths::file_name_text(p), folder);
}

// "a.tar.gz" gives "a.tar" and "gz"; ".profile" stays all stem.
std::pair<std::string, std::string> split_name(std::string name, IsFolder folder) {
  if (folder == IsFolder::Yes) return {std::move(name), {}};
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {std::move(name), {}};
  std::string ext = name.substr(dot + 1);
  name.resize(dot);
  return {std::move(name), std::move(ext)};
}

void apply(const Step& step, const Prepared& prepared, std::string& stem, std::string& ext, Ctx& ctx) {
  Work w{stem, ext, ctx};
  std::visit([&](const auto& s) { run(s, prepared, w); }, step);
}

std::string new_name(const Pipeline& pipeline, Ctx& ctx) {
  if (!ctx.folder) ctx.folder = platform::is_dir(ctx.path()) ? IsFolder::Yes : IsFolder::No;
  auto [stem, ext] = split_name(ctx.name_text(), *ctx.folder);
  for (size_t i = 0; i < pipeline.steps.size(); ++i) apply(pipeline.steps[i], pipeline.prepared[i], stem, ext, ctx);
  if (ext.empty()) return stem;
  stem.push_back('.');
  stem += ext;
  return stem;
}

// `sep` is used only for Prefix and Suffix.
std::string insert(std::string_view stem, std::string_view text, std::string_view sep, Pos pos) {
  std::string out;
  out.reserve(stem.size() + text.size() + sep.size());
  auto place_at = [&](size_t chars) {
    size_t at = text::offset_of(stem, chars);
    out.append(stem.substr(0, at)).append(text).append(stem.substr(at));
  };
  switch (pos.kind) {
    case Pos::Prefix: out.append(text).append(sep).append(stem); break;
    case Pos::Suffix: out.append(stem).append(sep).append(text); break;
    case Pos::At: place_at(pos.n); break;
    case Pos::FromEnd: {
      size_t n = text::length(stem);
      // For "photo" and n = 2, the text goes in after 3 characters: "pho", text, "to". An n beyond
      // the length means the front, which also keeps the unsigned subtraction from wrapping.
      place_at(pos.n > n ? 0 : n - pos.n);
      break;
    }
  }
  return out;
}

}  // namespace vorl
