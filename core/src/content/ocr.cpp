#include "content/vision_plugin.h"

#include <dlfcn.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <memory>

#include "base/text.h"

namespace vorl::content {

namespace {

// In photos without text the engine still reads words into texture, mostly with confidences
// between 50 and 80, while printed text scores above 85. Words below this are left out, and so
// is a line whose remaining words are all single characters (noise often is one).
constexpr float min_confidence = 80;

size_t alnum_count(std::string_view word) {
  size_t n = 0;
  for (char32_t c : text::decode(text::lossy(word))) n += text::is_alnum(c);
  return n;
}

// Tesseract spreads one page over an OpenMP team. Pages already run one per core, and the
// teams' spinning threads then cost several times the work; so regions started from this thread
// run on it alone. libgomp comes with Tesseract (already loaded), hence the look-up at run time.
void single_threaded_openmp() {
  void* gomp = dlopen("libgomp.so.1", RTLD_NOW | RTLD_NOLOAD);
  if (!gomp) return;
  using SetLevels = void (*)(int);
  if (auto f = reinterpret_cast<SetLevels>(dlsym(gomp, "omp_set_max_active_levels"))) f(0);
  dlclose(gomp);
}

// Engines are not thread-safe and take a while to load their models, so each thread builds one
// on first use and keeps it.
tesseract::TessBaseAPI* engine() {
  thread_local std::unique_ptr<tesseract::TessBaseAPI> api;
  thread_local bool tried = false;
  if (!tried) {
    tried = true;
    single_threaded_openmp();
    auto a = std::make_unique<tesseract::TessBaseAPI>();
    // Diagnostics (resolution guesses, empty pages) would otherwise land on standard error.
    a->SetVariable("debug_file", "/dev/null");
    if (a->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) == 0) {
      a->SetVariable("debug_file", "/dev/null");
      api = std::move(a);
    }
  }
  return api.get();
}

}  // namespace

std::optional<std::string> vision_plugin::recognise_text(const Gray& image) {
  tesseract::TessBaseAPI* api = engine();
  if (!api || image.width <= 0 || image.height <= 0) return std::nullopt;
  // The library's default is one uniform block of text, which loses a first line set larger than
  // the rest (a company's name above its invoice); the automatic layout finds the heading as a
  // block of its own and gives the blocks in reading order.
  api->SetPageSegMode(tesseract::PSM_AUTO);
  api->SetImage(image.pixels.data(), image.width, image.height, 1, image.width);
  std::string out;
  if (api->Recognize(nullptr) == 0) {
    // Words in reading order, line by line, joined by single spaces.
    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    std::string line;
    bool has_word = false;  // a word of two or more letters or digits in this line
    if (it) do {
      std::unique_ptr<char[]> word(it->GetUTF8Text(tesseract::RIL_WORD));
      std::string_view w = word ? text::trim(word.get()) : std::string_view();
      if (!w.empty() && it->Confidence(tesseract::RIL_WORD) >= min_confidence) {
        if (!line.empty()) line += ' ';
        line += w;
        has_word = has_word || alnum_count(w) >= 2;
      }
      if (it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD)) {
        if (has_word) out += (out.empty() ? "" : " ") + line;
        line.clear();
        has_word = false;
      }
    } while (it->Next(tesseract::RIL_WORD));
  }
  api->Clear();  // frees the page's results; the engine stays loaded
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace vorl::content
