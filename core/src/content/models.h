// The models vorl ships in share/vorl/models (put there at set-up, shipped by the vorl-content
// package): the size and SHA-256 each must have, reading each once per process, and the one line
// a run says about a model it wanted and could not use. This half needs no OpenCV.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace vorl::content {

// The classifier's head is no network: vorl applies it itself (content/classifier.h).
enum class Model : uint8_t { Detector, Classifier, ClassifierHead };

struct ModelFile {
  std::string_view what;    // as a report names it: "object detector"
  std::string_view file;    // its name in share/vorl/models
  uint64_t size;
  std::string_view sha256;
  std::string_view fetch;   // the set-up script that puts it there
  bool kept = false;        // its bytes are kept in memory (model_bytes)
};

const ModelFile& model_file(Model m);

// The installed model's file when it is the one recorded: found and checked once per process (a
// refusal is kept for model_notices); nothing when it is missing or was refused. OpenCV then reads
// the file itself: holding the bytes as well would cost their size again while a network is made.
// Safe from many threads.
std::optional<std::filesystem::path> model_path(Model m);

// The bytes of a kept model (ModelFile::kept) when it is installed and right; they stay for the
// life of the process. Safe from many threads.
const std::string* model_bytes(Model m);

// For each model asked for so far and not in use, one line: which file was refused and why, or
// that it is missing and how to get it. Each is said once a process: a later call returns only
// what is new.
std::vector<std::string> model_notices();

// Names the built-in models in use (their hashes, "none" for one that is not): words cached
// under other models are stale.
std::string models_fingerprint();

// The file's bytes when it has exactly `size` bytes and that SHA-256; the error, one line, says
// what, which file and what is wrong.
Result<std::string> read_checked(std::string_view what, const std::filesystem::path& p, uint64_t size,
                                 std::string_view sha256);

}  // namespace vorl::content
