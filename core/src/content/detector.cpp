/*
 * Loads the object detector's model at most once per process, accepting it only if its size and
 * SHA-256 match the recorded ones, and turns the score maps of a detection into labels.
 * detector_model does the loading on first call and leaves either the bytes, a refusal message or
 * neither when no model is installed. The other accessors read that shared outcome, while
 * heatmap_labels works on its arguments alone.
 */
#include "content/detector.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

#include "base/path.h"
#include "base/sha256.h"
#include "platform/fs.h"
#include "platform/plugin.h"

namespace vorl::content {

namespace {

namespace fs = std::filesystem;

// COCO's 80 detection classes in the model's output order.
constexpr std::array<const char*, detector_classes> coco{
    "person", "bicycle", "car", "motorcycle", "airplane", "bus", "train", "truck", "boat",
    "traffic light", "fire hydrant", "stop sign", "parking meter", "bench", "bird", "cat", "dog",
    "horse", "sheep", "cow", "elephant", "bear", "zebra", "giraffe", "backpack", "umbrella",
    "handbag", "tie", "suitcase", "frisbee", "skis", "snowboard", "sports ball", "kite",
    "baseball bat", "baseball glove", "skateboard", "surfboard", "tennis racket", "bottle",
    "wine glass", "cup", "fork", "knife", "spoon", "bowl", "banana", "apple", "sandwich", "orange",
    "broccoli", "carrot", "hot dog", "pizza", "donut", "cake", "chair", "couch", "potted plant",
    "bed", "dining table", "toilet", "tv", "laptop", "mouse", "remote", "keyboard", "cell phone",
    "microwave", "oven", "toaster", "sink", "refrigerator", "book", "clock", "vase", "scissors",
    "teddy bear", "hair drier", "toothbrush"};

struct Loaded {
  std::once_flag once;
  std::atomic<bool> done{false};  // set once bytes or refusal hold their final value
  std::optional<std::string> bytes;
  std::optional<std::string> refusal;
};

Loaded& loaded() {
  static Loaded l;
  return l;
}

// share/vorl/models of the installed tree (/usr/share/… beside /usr/lib/…/vorl) or of the build
// tree. The first folder that holds the model counts.
std::optional<fs::path> installed_model() {
  for (const fs::path& dir : platform::data_dirs()) {
    fs::path p = dir / "models/centernet.pb";
    // A file found here ends the search even if read_checked then refuses it; later folders are
    // not tried.
    if (platform::status(p, platform::Link::Own)) return p;
  }
  return std::nullopt;
}

}  // namespace

Result<std::string> read_checked(const fs::path& p, uint64_t size, std::string_view sha256) {
  auto refuse = [&](std::string why) {
    return std::unexpected(make_error("object detector " + paths::show(p) + " refused: " + why));
  };
  auto st = platform::status(p);
  if (!st) return refuse(display(st.error()));
  if (!st->is_regular) return refuse("not a file");
  // Checked before reading, so a file of the wrong size is not loaded into memory; the check after
  // the read catches one that changed in between.
  if (st->size != size) return refuse(std::to_string(st->size) + " bytes, " + std::to_string(size) + " expected");
  auto bytes = platform::read_file(p);
  if (!bytes) return refuse(display(bytes.error()));
  if (bytes->size() != size) return refuse(std::to_string(bytes->size()) + " bytes, " + std::to_string(size) + " expected");
  if (sha256_hex(*bytes) != sha256) return refuse("its SHA-256 is not the one recorded");
  return bytes;
}

const std::string* detector_model() {
  Loaded& l = loaded();
  std::call_once(l.once, [&] {
    if (auto p = installed_model()) {
      auto bytes = read_checked(*p, detector_size, detector_sha256);
      if (bytes)
        l.bytes = std::move(*bytes);
      else
        l.refusal = bytes.error().message;
    }
    l.done.store(true, std::memory_order_release);
  });
  return l.bytes ? &*l.bytes : nullptr;
}

std::optional<std::string> detector_refusal() {
  Loaded& l = loaded();
  // Neither starts the load nor waits for one under way. The acquire pairs with the release store
  // in detector_model, so the refusal is fully written by the time it is read here.
  if (!l.done.load(std::memory_order_acquire)) return std::nullopt;
  return l.refusal;
}

// May trigger the load. The cache mixes this string into its fingerprint for labels, so those made
// with the model and without it are kept apart; a refused model counts as none.
std::string label_source() { return detector_model() ? std::string(detector_sha256) : "haar"; }

std::vector<Label> heatmap_labels(const float* maps, int classes, size_t cells) {
  std::vector<Label> out;
  for (int c = 0; c < classes && c < detector_classes; ++c) {
    float best = 0;
    // Each class has its cells in one contiguous block: with 4 cells, cell 1 of class 2 is at
    // index 9.
    for (size_t i = 0; i < cells; ++i) best = std::max(best, maps[size_t(c) * cells + i]);
    // One label per class at most, with its highest score, in class order rather than by score; a
    // score equal to the threshold gives none.
    if (best > detector_threshold) out.push_back({coco[size_t(c)], best});
  }
  return out;
}

}  // namespace vorl::content
