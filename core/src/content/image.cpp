// Decoding and the label engines. OpenCV's headers warn under C++23, so only the plugin's files
// include them (here and content/objects.h), inside the pragmas.
#include "content/image.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#pragma GCC diagnostic pop

#include <nlohmann/json.hpp>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "base/path.h"
#include "base/text.h"
#include "content/classifier.h"
#include "content/detector.h"
#include "content/failures.h"
#include "content/heif.h"
#include "content/image_header.h"
#include "content/imagenet_words.h"
#include "content/models.h"
#include "content/net_pool.h"
#include "content/objects.h"
#include "content/vision_plugin.h"
#include "platform/fs.h"
#include "platform/home.h"
#include "platform/mute.h"

namespace vorl::content {

namespace {

namespace fs = std::filesystem;

// Tesseract cannot take a side longer than this, and no photo has one.
constexpr uint64_t max_side = 32767;
// Text recognition sees at most this many pixels: a 300 dpi page or a phone photo whole, larger
// images scaled down, since the time it takes grows with the pixels (and photos without text
// cost the most).
constexpr uint64_t text_pixels = 16'000'000;
// Detectors look at about a VGA image: faces that matter for a name are large, and detection
// time grows with the pixel count.
constexpr uint64_t label_pixels = 640 * 480;

void setup_opencv() {
  static std::once_flag once;
  std::call_once(once, [] {
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    // Images are described one per worker thread already. OpenCV's own pool is shared by the
    // process, and workers that each asked it for help took turns. 0 keeps OpenCV's work on the
    // calling thread (1 still passes it through the pool, one caller at a time).
    cv::setNumThreads(0);
    // Each recognition thread would keep a malloc arena of its own, and what it frees there
    // (image buffers, the engines' scratch) stays for its next photo: 117 photos held 669 MB on
    // 15 threads and 469 MB on one. Four arenas for all keep them at 557 MB, at the same speed.
    ::mallopt(M_ARENA_MAX, 4);
  });
}

enum class Colour { Gray, Bgr };

// HEIF photos through libheif (content/heif.h); cv::Mat over its pixels, copied out as BGR or grey.
cv::Mat heif_mat(std::string_view bytes, Colour colour, uint64_t budget) {
  const bool gray = colour == Colour::Gray;
  // The classifiers look at 224 × 224, and faces that matter for a name are large: a phone's
  // 320 × 240 thumbnail serves the labels, so only text recognition decodes the whole photo.
  auto pic = decode_heif(bytes, {.channels = gray ? Channels::Gray : Channels::Rgb,
                                 .enough = gray ? 0 : budget / 4,
                                 .max_pixels = max_decoded_pixels,
                                 .max_side = uint32_t(max_side)});
  if (!pic) return {};
  cv::Mat view(pic->height, pic->width, gray ? CV_8UC1 : CV_8UC3, const_cast<unsigned char*>(pic->pixels),
               size_t(pic->stride));
  cv::Mat m;
  if (gray)
    view.copyTo(m);
  else
    cv::cvtColor(view, m, cv::COLOR_RGB2BGR);
  return m;
}

// Reads and decodes p within the bounds of image.h, at most about `budget` pixels: JPEGs are
// decoded at a power-of-two reduction that keeps at least that many (DCT scaling makes that
// cheap), and what is still larger is scaled down. HEIF files give their own size to libheif,
// which refuses them before decoding as image_header does for the others.
cv::Mat decode(const fs::path& p, Colour colour, uint64_t budget) {
  const bool gray = colour == Colour::Gray;
  setup_opencv();
  auto st = platform::status(p);
  if (!st || !st->is_regular || st->size > max_image_bytes) return {};
  auto bytes = platform::read_file(p);
  if (!bytes) return {};
  const bool heif = is_heif(*bytes);
  int flags = gray ? cv::IMREAD_GRAYSCALE : cv::IMREAD_COLOR;
  if (!heif) {
    auto head = image_header(*bytes);
    if (!head || !head->complete) return {};
    auto pixels = [&](uint64_t r) { return ((head->width + r - 1) / r) * ((head->height + r - 1) / r); };
    auto fits = [&](uint64_t r) {
      return pixels(r) <= max_decoded_pixels && (std::max(head->width, head->height) + r - 1) / r <= max_side;
    };
    uint64_t r = 1;
    if (head->format == ImageFormat::Jpeg)
      while (r < 8 && (!fits(r) || pixels(2 * r) >= budget)) r *= 2;
    if (!fits(r)) return {};
    if (r == 2) flags = gray ? cv::IMREAD_REDUCED_GRAYSCALE_2 : cv::IMREAD_REDUCED_COLOR_2;
    if (r == 4) flags = gray ? cv::IMREAD_REDUCED_GRAYSCALE_4 : cv::IMREAD_REDUCED_COLOR_4;
    if (r == 8) flags = gray ? cv::IMREAD_REDUCED_GRAYSCALE_8 : cv::IMREAD_REDUCED_COLOR_8;
  }
  cv::Mat m;
  // A file the decoder cannot read gives an empty image; an exception is the decoder's own failure.
  bool decoded = guarded("image decoder", p, [&] {
    {
      // libpng and libjpeg print their complaints about damaged files, and OpenCV its own.
      platform::MuteStderr mute;
      if (heif)
        m = heif_mat(*bytes, colour, budget);
      else
        m = cv::imdecode(cv::Mat(1, static_cast<int>(bytes->size()), CV_8U, bytes->data()), flags);
    }
    if (m.empty() || m.depth() != CV_8U) return;
    if (m.total() > budget) {
      double s = std::sqrt(double(budget) / double(m.total()));
      cv::resize(m, m, cv::Size(), s, s, cv::INTER_AREA);
    }
  });
  if (!decoded || m.empty() || m.depth() != CV_8U) return {};
  return m;
}

// ---- Detectors -------------------------------------------------------------------------------

// Haar cascades from Debian's opencv-data. Several may give the same label (add_label).
struct Detector {
  const char* file;
  const char* label;
  double min_size;  // smallest object, as a fraction of the image's shorter side
  int min_hits;     // fewer overlapping hits than this are taken for noise
};
// The hit counts were set on OpenCV's sample photos: real faces gave 14 to 60 hits with the
// frontal cascade, textures up to 8; profiles 10 to 22 against up to 11.
constexpr std::array<Detector, 4> detectors{{
    {"haarcascade_frontalface_alt2.xml", "face", 0.08, 10},
    {"haarcascade_profileface.xml", "face", 0.08, 12},
    {"haarcascade_fullbody.xml", "person", 0.30, 8},
    {"haarcascade_frontalcatface_extended.xml", "cat", 0.10, 8},
}};
constexpr const char* cascade_dir = "/usr/share/opencv4/haarcascades/";

// A detection is a group of overlapping hits across positions and scales; more hits are more
// evidence. n hits give n / (n + min_hits): a detection that just passes has 0.5, one with three
// times the hits 0.75.
float detection_confidence(int hits, int min_hits) { return float(hits) / float(hits + min_hits); }

using Cascades = std::vector<cv::CascadeClassifier>;

std::unique_ptr<Cascades> load_cascades() {
  auto set = std::make_unique<Cascades>(detectors.size());
  for (size_t i = 0; i < detectors.size(); ++i) {
    std::string file = std::string(cascade_dir) + detectors[i].file;
    guarded("Haar cascade " + file, {}, [&] { (*set)[i].load(file); });
  }
  return set;
}

void detect(const cv::Mat& bgr, Cascades& set, std::vector<Label>& out) {
  cv::Mat gray;
  cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
  cv::equalizeHist(gray, gray);
  int shorter = std::min(gray.cols, gray.rows);
  for (size_t i = 0; i < detectors.size(); ++i) {
    if (set[i].empty()) continue;
    std::vector<cv::Rect> found;
    std::vector<int> hits;
    int side = static_cast<int>(shorter * detectors[i].min_size);
    // OpenCV keeps groups with more hits than its "neighbours" argument.
    set[i].detectMultiScale(gray, found, hits, 1.1, detectors[i].min_hits - 1, 0, cv::Size(side, side));
    if (hits.empty()) continue;
    add_label(out, {detectors[i].label, detection_confidence(*std::max_element(hits.begin(), hits.end()), detectors[i].min_hits)});
  }
}

// ---- Classifier ------------------------------------------------------------------------------

// How a model wants its input; see docs/content.md. The defaults are those of the ImageNet
// classifiers in ONNX form.
struct InputSpec {
  int width = 224, height = 224;
  std::array<double, 3> mean{123.675, 116.28, 103.53};  // per channel, in the model's order
  std::array<double, 3> std{58.395, 57.12, 57.375};
  bool rgb = true;
  bool crop = true;
  enum Softmax { Auto, On, Off } softmax = Auto;
};

struct Classifier {
  cv::dnn::Net net;
  std::vector<std::string> names;
  InputSpec input;
};

// Model files OpenCV reads, with the companion file some formats need (same stem).
struct ModelKind {
  const char* ext;
  const char* config_ext;  // nullptr: none
};
constexpr std::array<ModelKind, 4> model_kinds{{
    {"onnx", nullptr}, {"pb", nullptr}, {"caffemodel", "prototxt"}, {"weights", "cfg"}}};

std::optional<std::string> text_file(const fs::path& p) {
  auto bytes = platform::read_prefix(p, 4 << 20);
  if (!bytes) return std::nullopt;
  return text::lossy(*bytes);
}

// One class name a line: a leading WordNet id (n01440764) and everything after the first comma
// are dropped, so "n01440764 tench, Tinca tinca" names the class "tench".
std::vector<std::string> class_names(std::string_view all) {
  std::vector<std::string> names;
  while (!all.empty()) {
    size_t nl = all.find('\n');
    std::string_view line = all.substr(0, nl);
    all = nl == std::string_view::npos ? std::string_view() : all.substr(nl + 1);
    line = text::trim(line);
    if (line.size() > 10 && line[0] == 'n' && line[9] == ' ' &&
        std::all_of(line.begin() + 1, line.begin() + 9, [](char c) { return c >= '0' && c <= '9'; }))
      line.remove_prefix(10);
    line = text::trim(line.substr(0, line.find(',')));
    names.emplace_back(line);
  }
  return names;
}

InputSpec input_spec(const fs::path& dir) {
  InputSpec spec;
  auto raw = text_file(dir / "config.json");
  if (!raw) return spec;
  auto j = nlohmann::json::parse(*raw, nullptr, false);
  if (!j.is_object()) return spec;
  auto triple = [&](const char* key, std::array<double, 3>& into) {
    auto it = j.find(key);
    if (it == j.end()) return;
    if (it->is_number()) into.fill(it->get<double>());
    if (it->is_array() && it->size() == 3 && std::all_of(it->begin(), it->end(), [](auto& v) { return v.is_number(); }))
      for (int i = 0; i < 3; ++i) into[i] = (*it)[i].get<double>();
  };
  triple("mean", spec.mean);
  triple("std", spec.std);
  if (auto it = j.find("size"); it != j.end()) {
    if (it->is_number_integer()) spec.width = spec.height = it->get<int>();
    if (it->is_array() && it->size() == 2 && (*it)[0].is_number_integer() && (*it)[1].is_number_integer()) {
      spec.width = (*it)[0].get<int>();
      spec.height = (*it)[1].get<int>();
    }
  }
  if (auto it = j.find("rgb"); it != j.end() && it->is_boolean()) spec.rgb = it->get<bool>();
  if (auto it = j.find("crop"); it != j.end() && it->is_boolean()) spec.crop = it->get<bool>();
  if (auto it = j.find("softmax"); it != j.end() && it->is_boolean())
    spec.softmax = it->get<bool>() ? InputSpec::On : InputSpec::Off;
  spec.width = std::clamp(spec.width, 1, 4096);
  spec.height = std::clamp(spec.height, 1, 4096);
  for (double& s : spec.std)
    if (!(s != 0 && std::isfinite(s))) s = 1;
  return spec;
}

// The first model file in name order, with labels.txt beside it; nothing when there is none
// or OpenCV cannot read it.
std::unique_ptr<Classifier> load_classifier(const fs::path& dir) {
  auto entries = platform::list_dir(dir);
  if (!entries) return nullptr;
  std::vector<std::string> files;
  for (size_t i = 0; i < entries->size(); ++i)
    if (entries->types[i] != platform::EntryType::Folder) files.emplace_back(entries->name(i));
  std::sort(files.begin(), files.end());
  auto names = text_file(dir / "labels.txt");
  if (!names) return nullptr;
  for (const std::string& f : files) {
    auto ext = paths::extension(f);
    if (!ext) continue;
    for (const ModelKind& k : model_kinds) {
      if (text::lower(*ext) != k.ext) continue;
      std::string config;
      if (k.config_ext) {
        config = (dir / (f.substr(0, f.size() - ext->size()) + k.config_ext)).native();
        if (!platform::status(config)) continue;
      }
      std::unique_ptr<Classifier> c;
      guarded("your classifier", dir / f, [&] {
        std::lock_guard lock(network_reading());
        c.reset(new Classifier{cv::dnn::readNet((dir / f).native(), config), class_names(*names), input_spec(dir)});
      });
      if (c && !c->net.empty()) return c;
    }
  }
  return nullptr;
}

cv::Mat model_input(const cv::Mat& bgr, const InputSpec& in) {
  cv::Mat img;
  if (in.rgb)
    cv::cvtColor(bgr, img, cv::COLOR_BGR2RGB);
  else
    img = bgr;
  if (in.crop) {
    // Scale so the image covers the input, then cut the middle out, as ImageNet evaluation does.
    double s = std::max(double(in.width) / img.cols, double(in.height) / img.rows);
    int w = std::max(in.width, int(std::lround(img.cols * s))), h = std::max(in.height, int(std::lround(img.rows * s)));
    cv::resize(img, img, cv::Size(w, h), 0, 0, cv::INTER_AREA);
    img = img(cv::Rect((w - in.width) / 2, (h - in.height) / 2, in.width, in.height));
  } else {
    cv::resize(img, img, cv::Size(in.width, in.height), 0, 0, cv::INTER_AREA);
  }
  cv::Mat f;
  img.convertTo(f, CV_32FC3);
  cv::subtract(f, cv::Scalar(in.mean[0], in.mean[1], in.mean[2]), f);
  cv::divide(f, cv::Scalar(in.std[0], in.std[1], in.std[2]), f);
  return cv::dnn::blobFromImage(f);
}

// The network's scores as probabilities: used as they are when they already are (a model that
// ends in a softmax, or `softmax` false), else through a softmax.
std::vector<float> probabilities(const cv::Mat& scores, InputSpec::Softmax softmax) {
  cv::Mat flat;
  scores.reshape(1, 1).convertTo(flat, CV_32F);
  std::vector<float> p(flat.begin<float>(), flat.end<float>());
  bool probs = std::all_of(p.begin(), p.end(), [](float v) { return v >= 0 && v <= 1; });
  double sum = 0;
  for (float v : p) sum += v;
  probs = probs && std::abs(sum - 1) < 1e-3;
  if (softmax == InputSpec::On || (softmax == InputSpec::Auto && !probs)) {
    float top = p.empty() ? 0 : *std::max_element(p.begin(), p.end());
    double total = 0;
    for (float& v : p) total += (v = std::exp(v - top));
    for (float& v : p) v = static_cast<float>(v / total);
  }
  return p;
}

// The user's classifier, loaded again when the models folder changes.
void classify(const cv::Mat& bgr, const fs::path& p, std::vector<Label>& out) {
  static Pool<Classifier> pool;
  auto dir = models_dir();
  if (!dir) return;  // no home folder: no models
  with_pooled(pool, dir->native(), pooled_classifiers, [&] { return load_classifier(*dir); }, [&](Classifier& c) {
    guarded("your classifier", p, [&] {
      c.net.setInput(model_input(bgr, c.input));
      auto probs = probabilities(c.net.forward(), c.input.softmax);
      for (size_t i = 0; i < std::min(probs.size(), c.names.size()); ++i)
        if (!c.names[i].empty() && std::isfinite(probs[i])) add_label(out, {c.names[i], probs[i]});
    });
  });
}

// The built-in classifier (content/classifier.h): the network gives the features, its head the
// classes' scores, a softmax their probabilities. It looks at the whole picture squeezed into its
// square, not at the middle cut out as ImageNet's evaluation does: a photo's scene often lies at
// its sides, and the object detector finds what stands in the middle. A second look at the middle
// labelled two more of the corpus's photos but doubled the time that the threads share one
// network for.
// True when it ran.
bool classify_builtin(const cv::Mat& bgr, const fs::path& p, std::vector<Label>& out) {
  if (!model_path(Model::Classifier)) return false;  // the head is asked for only with its network
  const std::string* head = model_bytes(Model::ClassifierHead);
  if (!head) return false;
  // The head's weights are read in place: a copy per photo would cost 67 MB a thread.
  auto* weights = reinterpret_cast<float*>(const_cast<char*>(head->data()));
  const cv::Mat w(int(imagenet_classes), classifier_features, CV_32F, weights);
  const cv::Mat bias(1, int(imagenet_classes), CV_32F, weights + w.total());
  cv::Mat features;
  with_network(Model::Classifier, [&](cv::dnn::Net& net) {
    guarded(model_file(Model::Classifier).what, p, [&] {
      net.setInput(model_input(bgr, InputSpec{.crop = false}));
      features = net.forward().clone();  // forward() returns the network's own buffer
    });
  });
  // Outside the pool: the next thread may run the network meanwhile.
  if (features.type() != CV_32F || features.total() != size_t(classifier_features)) return false;
  return guarded("image classifier's head", p, [&] {
    cv::Mat scores;
    cv::gemm(features.reshape(1, 1), w, 1, bias, 1, scores, cv::GEMM_2_T);
    auto probs = probabilities(scores, InputSpec::On);
    for (Label& l : class_labels(probs.data(), probs.size())) add_label(out, std::move(l));
  });
}

}  // namespace

std::optional<fs::path> models_dir() {
  auto dir = platform::support_dir();
  if (!dir) return std::nullopt;
  return *dir / "models";
}

std::optional<Gray> vision_plugin::load_gray(const fs::path& p) {
  cv::Mat m = decode(p, Colour::Gray, text_pixels);
  if (m.empty() || m.channels() != 1) return std::nullopt;
  Gray g{m.cols, m.rows, {}};
  g.pixels.resize(static_cast<size_t>(m.cols) * static_cast<size_t>(m.rows));
  for (int y = 0; y < m.rows; ++y) std::copy_n(m.ptr<unsigned char>(y), m.cols, &g.pixels[size_t(y) * m.cols]);
  return g;
}

std::vector<Label> vision_plugin::image_labels(const fs::path& p, LabelEngines engines) {
  cv::Mat bgr = decode(p, Colour::Bgr, label_pixels);
  std::vector<Label> out;
  if (bgr.empty() || bgr.channels() != 3) return out;
  // The user's own classifier first: at equal confidence its labels lead.
  if (engines.yours) classify(bgr, p, out);
  const bool classified = engines.classifier && classify_builtin(bgr, p, out);
  // Without the classifier the detector's less sure words are all there is to name the scene by.
  if (engines.detector) detect_objects(bgr, p, classified ? detector_naming : detector_threshold, out);
  if (engines.faces) {
    // A set keeps scratch state while detecting (some 20 MB), so the threads share a few.
    static Pool<Cascades> pool;
    with_pooled(pool, "", pooled_networks, load_cascades,
                [&](Cascades& set) { guarded("Haar cascades", p, [&] { detect(bgr, set, out); }); });
  }
  // The front end keeps freed memory for reuse (platform/memory.h), and an image's buffers, some
  // megabytes, would stay in each thread's own heap: 90 MB more on 15 cores.
  ::malloc_trim(0);
  return out;
}

}  // namespace vorl::content
