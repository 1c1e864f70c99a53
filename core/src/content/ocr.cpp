#include "content/vision_plugin.h"

#include <dlfcn.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "base/text.h"

namespace vorl::content {

namespace {

// In photos without text the engine still reads words into texture, mostly with confidences
// between 50 and 80, while printed text scores above 85. Words below this are left out, and so
// is a line whose remaining words are all single characters (noise often is one).
constexpr float min_confidence = 80;
// A word's confidence is the lesser of its letters' and of the gaps either side (how sure the
// engine is that the word ends there): before a wide gap, as in "Invoice 7702   Due", a number
// whose every digit is at 99 % comes out at 45 to 80 %. So a word also passes when each of its
// letters is this sure. Texture is not: in the corpus's photos its words of two or more letters
// have one at 95 % or less, while printed titles had all theirs at 97 % or more.
constexpr float min_letter_confidence = 97;

// The engine finds a page's skew but reads each line from an upright box around it, and a tilted
// line's words come out less sure: on generated invoices turned by 2 to 2.5 degrees the number
// after "Invoice" scored 45 to 77 %, and 77 to 96 % once the page was turned upright. Pages
// turned by less than this are read as they are.
constexpr double min_skew_degrees = 0.3;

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

// The page's skew in degrees (counter-clockwise) from the engine's layout of the image it was
// given, which Recognize then reuses; nothing without text lines or when the page is not upright.
std::optional<double> skew_degrees(tesseract::TessBaseAPI* api) {
  std::unique_ptr<tesseract::PageIterator> layout(api->AnalyseLayout());
  if (!layout) return std::nullopt;
  tesseract::Orientation orientation;
  tesseract::WritingDirection direction;
  tesseract::TextlineOrder order;
  float radians = 0;
  layout->Orientation(&orientation, &direction, &order, &radians);
  if (orientation != tesseract::ORIENTATION_PAGE_UP) return std::nullopt;
  return radians * 180 / std::numbers::pi;
}

// The image turned by `degrees` about its middle, in a frame of its own size: what turns out of it
// is the corners, a scanned page's margins, and what turns in takes the nearest edge's grey. (A
// frame enlarged to hold all of it read 3 of 100 generated scans worse.) Nothing when OpenCV
// fails; then the page is read as it is.
std::optional<Gray> turned(const Gray& image, double degrees) {
  try {
    const cv::Mat in(image.height, image.width, CV_8U, const_cast<unsigned char*>(image.pixels.data()));
    Gray out{image.width, image.height, std::vector<unsigned char>(image.pixels.size())};
    cv::Mat to(out.height, out.width, CV_8U, out.pixels.data());
    const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(image.width / 2.f, image.height / 2.f), degrees, 1);
    cv::warpAffine(in, to, m, to.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return out;
  } catch (...) {
    return std::nullopt;
  }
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
  std::optional<Gray> upright;
  if (auto skew = skew_degrees(api); skew && std::abs(*skew) >= min_skew_degrees)
    if ((upright = turned(image, *skew)))
      api->SetImage(upright->pixels.data(), upright->width, upright->height, 1, upright->width);
  std::string out;
  if (api->Recognize(nullptr) == 0) {
    // Words in reading order, line by line, joined by single spaces; walked letter by letter for
    // the letters' confidences.
    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    std::string line;
    bool has_word = false;  // a word of two or more letters or digits in this line
    std::unique_ptr<char[]> word;
    float word_confidence = 0, letters = 0;  // the word's, and the least of its letters'
    if (it) do {
      if (it->IsAtBeginningOf(tesseract::RIL_WORD)) {
        word.reset(it->GetUTF8Text(tesseract::RIL_WORD));
        word_confidence = it->Confidence(tesseract::RIL_WORD);
        letters = 100;
      }
      letters = std::min(letters, it->Confidence(tesseract::RIL_SYMBOL));
      if (it->IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL)) {
        std::string_view w = word ? text::trim(word.get()) : std::string_view();
        if (!w.empty() && (word_confidence >= min_confidence || letters >= min_letter_confidence)) {
          if (!line.empty()) line += ' ';
          line += w;
          has_word = has_word || alnum_count(w) >= 2;
        }
      }
      if (it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_SYMBOL)) {
        if (has_word) out += (out.empty() ? "" : " ") + line;
        line.clear();
        has_word = false;
      }
    } while (it->Next(tesseract::RIL_SYMBOL));
  }
  api->Clear();  // frees the page's results; the engine stays loaded
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace vorl::content
