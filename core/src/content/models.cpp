#include "content/models.h"

#include <array>
#include <atomic>
#include <mutex>
#include <optional>

#include "base/path.h"
#include "base/sha256.h"
#include "content/classifier.h"
#include "content/detector.h"
#include "platform/fs.h"
#include "platform/plugin.h"

namespace vorl::content {

namespace {

namespace fs = std::filesystem;

constexpr std::array<ModelFile, 3> files{{
    {"object detector", "centernet.pb", detector_size, detector_sha256, "scripts/fetch_detector.sh"},
    {"image classifier", "convnext_t22k.onnx", classifier_size, classifier_sha256, "scripts/fetch_classifier.sh"},
    {"image classifier's head", "convnext_t22k_head.bin", classifier_head_size, classifier_head_sha256,
     "scripts/fetch_classifier.sh", true},
}};

// share/vorl/models of the installed tree (/usr/share/… beside /usr/lib/…/vorl) or of the build
// tree. The first folder that holds the model counts.
std::optional<fs::path> installed(const ModelFile& m) {
  for (const fs::path& dir : platform::data_dirs()) {
    fs::path p = dir / "models" / m.file;
    if (platform::status(p, platform::Link::Own)) return p;
  }
  return std::nullopt;
}

std::string missing(const ModelFile& m) {
  return std::string(m.what) + " not installed (share/vorl/models/" + std::string(m.file) +
         "): labels come from the other engines; the vorl-content package ships it, " + std::string(m.fetch) +
         " BUILD_DIR fetches it";
}

struct Checked {
  std::once_flag once;
  std::optional<fs::path> path;       // when installed and right
  std::string bytes;                  // then, of a kept model
  std::optional<std::string> notice;  // else why it is not in use
  std::atomic<bool> done{false};      // path and notice hold their final values
  bool said = false;                  // under notices_lock
};

std::array<Checked, files.size()>& checked() {
  static std::array<Checked, files.size()> c;
  return c;
}

Checked& check(Model which) {
  Checked& c = checked()[size_t(which)];
  const ModelFile& m = model_file(which);
  std::call_once(c.once, [&] {
    if (auto p = installed(m)) {
      if (auto bytes = read_checked(m.what, *p, m.size, m.sha256)) {
        c.path = *p;
        if (m.kept) c.bytes = std::move(*bytes);
      } else
        c.notice = bytes.error().message;
    } else {
      c.notice = missing(m);
    }
    c.done.store(true, std::memory_order_release);
  });
  return c;
}

std::mutex notices_lock;

}  // namespace

const ModelFile& model_file(Model m) { return files[size_t(m)]; }

Result<std::string> read_checked(std::string_view what, const fs::path& p, uint64_t size, std::string_view sha256) {
  auto refuse = [&](std::string why) {
    return std::unexpected(make_error(std::string(what) + " " + paths::show(p) + " refused: " + why));
  };
  auto st = platform::status(p);
  if (!st) return refuse(display(st.error()));
  if (!st->is_regular) return refuse("not a file");
  if (st->size != size) return refuse(std::to_string(st->size) + " bytes, " + std::to_string(size) + " expected");
  auto bytes = platform::read_file(p);
  if (!bytes) return refuse(display(bytes.error()));
  if (bytes->size() != size) return refuse(std::to_string(bytes->size()) + " bytes, " + std::to_string(size) + " expected");
  if (sha256_hex(*bytes) != sha256) return refuse("its SHA-256 is not the one recorded");
  return bytes;
}

std::optional<fs::path> model_path(Model m) { return check(m).path; }

const std::string* model_bytes(Model m) {
  Checked& c = check(m);
  return c.path && model_file(m).kept ? &c.bytes : nullptr;
}

std::vector<std::string> model_notices() {
  std::vector<std::string> out;
  std::lock_guard hold(notices_lock);
  for (Checked& c : checked()) {
    if (!c.done.load(std::memory_order_acquire) || !c.notice || c.said) continue;
    c.said = true;
    out.push_back(*c.notice);
  }
  return out;
}

std::string models_fingerprint() {
  // The head is made with the classifier's network from the same weights, and looked for only
  // when that is there: a missing network is then the one line a run says.
  bool classifier = model_path(Model::Classifier) && model_bytes(Model::ClassifierHead);
  return (model_path(Model::Detector) ? std::string(detector_sha256) : "none") + ' ' +
         (classifier ? std::string(classifier_sha256) : "none");
}

}  // namespace vorl::content
