#include "content/ocr.h"

#include <dlfcn.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <memory>

#include "base/text.h"

namespace vorl::content {

namespace {

// Words the engine is less sure of are mostly what it makes of texture in photos without text;
// a single character needs more certainty, as noise is often one.
constexpr float min_word_confidence = 60;
constexpr float min_letter_confidence = 90;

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

std::optional<std::string> recognise_text(const Gray& image) {
  tesseract::TessBaseAPI* api = engine();
  if (!api || image.width <= 0 || image.height <= 0) return std::nullopt;
  api->SetImage(image.pixels.data(), image.width, image.height, 1, image.width);
  std::string out;
  if (api->Recognize(nullptr) == 0) {
    // Words in reading order: the lines joined by single spaces, less the doubtful words.
    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    if (it) do {
      std::unique_ptr<char[]> word(it->GetUTF8Text(tesseract::RIL_WORD));
      if (!word) continue;
      std::string_view w = text::trim(word.get());
      float confidence = it->Confidence(tesseract::RIL_WORD);
      if (w.empty() || confidence < min_word_confidence) continue;
      if (text::length(w) == 1 && confidence < min_letter_confidence) continue;
      if (!out.empty()) out += ' ';
      out += w;
    } while (it->Next(tesseract::RIL_WORD));
  }
  api->Clear();  // frees the page's results; the engine stays loaded
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace vorl::content
