#include "content/labels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "content/describe.h"
#include "content/image.h"
#include "testing.h"

namespace vorl::content {
namespace {

using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

TEST(JoinLabels, ThresholdOrderAndUnderscores) {
  EXPECT_EQ(join_labels({{"outdoor", 0.9f}, {"sky", 0.9f}, {"beach", 0.95f}, {"grass", 0.3f}}),
            "beach outdoor sky");
  EXPECT_EQ(join_labels({{"sports_equipment", 0.5f}, {"ball", 0.8f}}), "ball sports equipment");
  EXPECT_EQ(join_labels({{"grass", 0.3f}, {"odd", std::nanf("")}}), std::nullopt);
  EXPECT_EQ(join_labels({}), std::nullopt);
  EXPECT_EQ(join_labels({{"pickup truck", 0.6f}, {"truck", 0.5f}}), "pickup truck");
  EXPECT_EQ(join_labels({{"truck", 0.6f}, {"pickup_truck", 0.5f}, {"face", 0.4f}}), "truck pickup face");
  EXPECT_EQ(limit_words(*join_labels({{"sports_equipment", 0.9f}, {"ball", 0.4f}}), 2), "sports equipment");
}

// ---- A classifier in the models folder -------------------------------------------------------

// Protocol buffers by hand: enough of the wire format for a small ONNX graph.
std::string varint(uint64_t v) {
  std::string out;
  do {
    unsigned char b = v & 0x7F;
    v >>= 7;
    out += static_cast<char>(v ? b | 0x80 : b);
  } while (v);
  return out;
}
std::string num(int field, uint64_t v) { return varint(uint64_t(field) << 3) + varint(v); }
std::string bytes(int field, const std::string& b) { return varint(uint64_t(field) << 3 | 2) + varint(b.size()) + b; }

std::string tensor(const std::string& name, std::initializer_list<int> dims) {
  std::string shape;
  for (int d : dims) shape += bytes(1, num(1, d));                     // dim { dim_value }
  std::string type = bytes(1, num(1, 1) + bytes(2, shape));            // tensor_type { FLOAT, shape }
  return bytes(1, name) + bytes(2, type);                              // ValueInfoProto
}
std::string node(const std::string& in, const std::string& out, const std::string& op) {
  return bytes(1, in) + bytes(2, out) + bytes(4, op);
}

// Input 1x3xN×N; the output is the mean of each channel: three "classes" whose scores follow
// the image's colour, optionally through a softmax inside the model.
std::string colour_model(int side, bool softmax) {
  std::string graph = bytes(1, node("x", "pooled", "GlobalAveragePool")) +
                      bytes(1, node("pooled", softmax ? "scores" : "y", "Flatten"));
  if (softmax) graph += bytes(1, node("scores", "y", "Softmax"));
  graph += bytes(2, "colours") + bytes(11, tensor("x", {1, 3, side, side})) + bytes(12, tensor("y", {1, 3}));
  return num(1, 7) + bytes(7, graph) + bytes(8, num(2, 13));  // ir_version, graph, opset 13
}

// A 24-bit BMP of one colour.
std::string bmp(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
  int row = (w * 3 + 3) / 4 * 4;
  auto le = [](uint64_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
    return s;
  };
  std::string out = "BM" + le(54 + row * h, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(w, 4) + le(h, 4) +
                    le(1, 2) + le(24, 2) + le(0, 4) + le(row * h, 4) + le(2835, 4) + le(2835, 4) + le(0, 8);
  std::string line;
  for (int x = 0; x < w; ++x) line += {static_cast<char>(b), static_cast<char>(g), static_cast<char>(r)};
  line.resize(row, '\0');
  for (int y = 0; y < h; ++y) out += line;
  return out;
}

class Classifier : public ::testing::Test {
 protected:
  TempDir home;
  std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  fs::path models = home / "Library/Application Support/Quorvane/models";

  void SetUp() override {
    setenv("HOME", home.path.c_str(), 1);
    // Channel means of 0..255 become 0..10 before the model sees them.
    write_file(models / "config.json", R"({"size": [8, 8], "mean": 0, "std": 25.5, "rgb": true})");
    write_file(models / "labels.txt", "sports_equipment\r\nn09468604 valley, vale\ngrass\n");
  }
  void TearDown() override { setenv("HOME", old_home.c_str(), 1); }

  std::vector<Label> labels_of(const std::string& image) {
    write_file(home / "in.bmp", image);
    return image_labels(home / "in.bmp", {.classifier = false, .detector = false, .faces = false});
  }
};

TEST_F(Classifier, ClassesWithSoftmaxConfidences) {
  write_file(models / "colours.onnx", colour_model(8, false));
  auto red = labels_of(bmp(40, 30, 255, 0, 0));
  ASSERT_EQ(red.size(), 3u);
  EXPECT_EQ(red[0].name, "sports_equipment");
  EXPECT_EQ(red[1].name, "valley");  // WordNet id and synonyms dropped
  EXPECT_NEAR(red[0].confidence, 0.99991, 1e-4);  // softmax of (10, 0, 0)

  write_file(home / "photo.bmp", bmp(40, 30, 255, 255, 0));  // yellow: a tie, in class order
  EXPECT_EQ(describe(home / "photo.bmp", ContentMode::Labels, 5), "sports equipment valley");
  EXPECT_EQ(describe(home / "photo.bmp", ContentMode::Labels, 1), "sports");
}

TEST_F(Classifier, ScoresThatAreProbabilitiesAreKept) {
  write_file(models / "colours.onnx", colour_model(8, true));
  auto green = labels_of(bmp(16, 16, 0, 255, 0));
  ASSERT_EQ(green.size(), 3u);
  EXPECT_NEAR(green[1].confidence, 0.99991, 1e-4);  // not squashed by a second softmax
}

TEST_F(Classifier, BrokenOrIncompleteModelsGiveNoClasses) {
  write_file(models / "colours.onnx", "not a model");
  vision_failures();  // what earlier tests left
  EXPECT_TRUE(labels_of(bmp(16, 16, 255, 0, 0)).empty());
  // OpenCV's refusal is said once, in one line: the file and OpenCV's own words.
  auto failures = vision_failures();
  ASSERT_EQ(failures.size(), 1u);
  std::string expected = "your classifier failed on ";
  expected.append((models / "colours.onnx").string()).append(": OpenCV");
  EXPECT_TRUE(failures[0].starts_with(expected)) << failures[0];
  EXPECT_EQ(failures[0].find('\n'), std::string::npos);
  EXPECT_TRUE(vision_failures().empty());
  // Input of another size than the model takes.
  write_file(models / "colours.onnx", colour_model(8, false));
  write_file(models / "config.json", R"({"size": 16})");
  EXPECT_TRUE(labels_of(bmp(16, 16, 255, 0, 0)).empty());
  fs::remove(models / "labels.txt");
  write_file(models / "config.json", R"({"size": [8, 8]})");
  EXPECT_TRUE(labels_of(bmp(16, 16, 255, 0, 0)).empty());
}

// ---- The detectors that opencv-data ships ----------------------------------------------------

TEST(Detectors, FaceInAPhoto) {
  // A drawn face (tests/fixtures/make_content.sh); the cascades come with opencv-data.
  auto labels = image_labels(fs::path(VORL_SOURCE_DIR) / "tests/fixtures/content/face.png");
  auto face = std::find_if(labels.begin(), labels.end(), [](const Label& l) { return l.name == "face"; });
  ASSERT_NE(face, labels.end());
  EXPECT_GT(face->confidence, 0.3f);
  EXPECT_LE(face->confidence, 1.0f);
}

TEST(Detectors, NothingInAPlainPage) {
  fs::path receipt = fs::path(VORL_SOURCE_DIR) / "tests/fixtures/content/receipt.png";
  EXPECT_TRUE(image_labels(receipt).empty());
}

}  // namespace
}  // namespace vorl::content
