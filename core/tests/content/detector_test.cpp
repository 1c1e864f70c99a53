#include "content/detector.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/sha256.h"
#include "content/describe.h"
#include "content/image.h"
#include "content/models.h"
#include "testing.h"

namespace vorl::content {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

const fs::path fixtures = fs::path(VORL_SOURCE_DIR) / "tests/fixtures/content";

TEST(Detector, ModelFilesAreCheckedBeforeUse) {
  TempDir d;
  const std::string model = "a model of 23 bytes ..."; 
  const std::string digest = sha256_hex(model);
  struct Case {
    std::string bytes;
    std::string why;  // empty: accepted
  };
  const Case cases[] = {
      {model, ""},
      {model.substr(0, 10), "refused: 10 bytes, 23 expected"},
      {model + "!", "refused: 24 bytes, 23 expected"},
      {"A" + model.substr(1), "refused: its SHA-256 is not the one recorded"},
  };
  for (const Case& c : cases) {
    write_file(d / "centernet.pb", c.bytes);
    auto got = read_checked("object detector", d / "centernet.pb", model.size(), digest);
    ASSERT_EQ(got.has_value(), c.why.empty()) << c.why;
    if (got) {
      EXPECT_EQ(*got, model);
      continue;
    }
    const std::string& m = got.error().message;
    EXPECT_EQ(m, "object detector " + (d / "centernet.pb").string() + " " + c.why);
  }
  auto missing = read_checked("object detector", d / "none.pb", model.size(), digest);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message.find('\n'), std::string::npos);  // one line on standard error
}

TEST(Detector, HeatMapsBecomeLabels) {
  // Three classes of four cells: the strongest cell per class counts, and only above 0.2.
  const float maps[] = {0.1f, 0.7f, 0.3f, 0.0f,   // person
                        0.2f, 0.2f, 0.0f, 0.1f,   // bicycle: 0.2 itself is not seen
                        0.0f, 0.25f, 0.0f, 0.0f}; // car
  auto labels = heatmap_labels(maps, 3, 4);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].name, "person");
  EXPECT_FLOAT_EQ(labels[0].confidence, 0.7f);
  EXPECT_EQ(labels[1].name, "car");
  EXPECT_FLOAT_EQ(labels[1].confidence, 0.25f);
}

class InstalledDetector : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!model_path(Model::Detector))
      GTEST_SKIP() << "the object detector is not installed (scripts/fetch_detector.sh puts it into the build)";
  }
};

TEST_F(InstalledDetector, PeopleInAPhotoAndNothingInABlankOne) {
  EXPECT_EQ(describe(fixtures / "astronaut.jpg", ContentMode::Labels, 3), "face person");
  TempDir d;
  ASSERT_EQ(std::system(("convert -size 320x240 xc:'#7f8a96' '" + (d / "blank.png").string() + "'").c_str()), 0);
  EXPECT_TRUE(image_labels(d / "blank.png", {.yours = false, .classifier = false}).empty());
}

// What the network saw in two fixed photos when its output was checked against TensorFlow.js
// running the original model on the same input (docs/content.md): the largest difference over
// the whole heat map was 5e-7. The tolerance leaves room for other builds of libjpeg and OpenCV.
TEST_F(InstalledDetector, RecordedDetections) {
  struct Case {
    const char* file;
    std::vector<Label> labels;  // Haar's face included
  };
  const Case cases[] = {
      {"astronaut.jpg", {{"person", 0.6164f}, {"face", 0.6774f}}},
      {"coffee.jpg", {{"cup", 0.3298f}}},
  };
  for (const Case& c : cases) {
    auto got = image_labels(fixtures / c.file, {.yours = false, .classifier = false});
    ASSERT_EQ(got.size(), c.labels.size()) << c.file;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].name, c.labels[i].name) << c.file;
      EXPECT_NEAR(got[i].confidence, c.labels[i].confidence, 0.02) << c.file << " " << got[i].name;
    }
  }
}

}  // namespace
}  // namespace vorl::content
