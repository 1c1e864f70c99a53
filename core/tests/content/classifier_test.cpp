#include "content/classifier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "content/image.h"
#include "content/imagenet_words.h"
#include "content/models.h"
#include "content/net_pool.h"

namespace vorl::content {
namespace {

TEST(ClassLabels, WordsJoinTheirClassesAboveTheNoise) {
  struct Case {
    std::vector<std::pair<size_t, float>> probs;  // class, probability; the rest are 0
    std::vector<Label> labels;
  };
  std::vector<std::pair<size_t, float>> every_dog;  // 151 to 268: each breed just under the noise
  for (size_t c = 151; c <= 268; ++c) every_dog.push_back({c, 0.04f});
  const Case cases[] = {
      {{{978, 0.9f}}, {{"seashore", 0.9f}}},           // "seashore, coast, seacoast, sea-coast"
      {{{207, 0.4f}, {208, 0.4f}}, {{"dog", 0.64f}}},   // golden and Labrador retriever: 1 - 0.6²
      {{{207, 0.4f}}, {}},                              // one unsure breed is not yet seen
      {{{970, 0.5f}}, {}},                              // a half is not above one half
      {every_dog, {}},
      {{{817, 0.7f}, {511, 0.6f}, {0, std::nanf("")}}, {{"car", 0.88f}}},  // convertible and sports car
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::vector<float> p(imagenet_classes, 0);
    for (auto [c, v] : cases[i].probs) p[c] = v;
    auto got = class_labels(p.data(), p.size());
    ASSERT_EQ(got.size(), cases[i].labels.size()) << "case " << i;
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].name, cases[i].labels[k].name) << "case " << i;
      EXPECT_NEAR(got[k].confidence, cases[i].labels[k].confidence, 1e-5) << "case " << i;
    }
  }
}

// Each word becomes part of a file name: lower-case letters, with single spaces or hyphens inside.
TEST(ClassLabels, EveryWordIsPlain) {
  for (std::string_view w : imagenet_words) {
    ASSERT_FALSE(w.empty());
    EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(w.front())) && std::isalpha(static_cast<unsigned char>(w.back()))) << w;
    for (char c : w) EXPECT_TRUE((c >= 'a' && c <= 'z') || c == ' ' || c == '-') << w;
    EXPECT_EQ(w.find("  "), std::string_view::npos) << w;
  }
}

TEST(NetPool, AtMostTheLimitAndEachObjectOnOneThreadAtATime) {
  Pool<std::atomic<int>> pool;  // each object counts the threads inside it
  std::atomic<int> made{0}, inside{0}, most{0}, wrong{0};
  auto make = [&] {
    ++made;
    return std::make_unique<std::atomic<int>>(0);
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i)
        with_pooled(pool, "a", 2, make, [&](std::atomic<int>& users) {
          if (++users != 1) ++wrong;
          int now = ++inside;
          for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {
          }
          std::this_thread::yield();
          --inside;
          --users;
        });
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(made, 2);
  EXPECT_LE(most, 2);
  EXPECT_EQ(wrong, 0);
  // Another key drops what was made for the old one; a key that cannot be made gives nothing.
  EXPECT_TRUE(with_pooled(pool, "b", 2, make, [](std::atomic<int>&) {}));
  EXPECT_EQ(made, 3);
  EXPECT_FALSE(with_pooled(pool, "c", 2, [] { return std::unique_ptr<std::atomic<int>>(); }, [](std::atomic<int>&) {}));
  EXPECT_FALSE(with_pooled(pool, "c", 2, make, [](std::atomic<int>&) {}));  // not tried again
}

// What the installed network sees in the fixtures: an espresso, and in a blank page or a drawn face
// nothing. The tolerance leaves room for other builds of libjpeg and OpenCV.
TEST(InstalledClassifier, RecordedLabels) {
  if (!model_path(Model::Classifier))
    GTEST_SKIP() << "the image classifier is not installed (scripts/fetch_classifier.sh puts it into the build)";
  const std::filesystem::path fixtures = std::filesystem::path(VORL_SOURCE_DIR) / "tests/fixtures/content";
  const LabelEngines classifier_only{.yours = false, .detector = false, .faces = false};
  auto coffee = image_labels(fixtures / "coffee.jpg", classifier_only);
  ASSERT_EQ(coffee.size(), 1u);
  EXPECT_EQ(coffee[0].name, "espresso");
  EXPECT_NEAR(coffee[0].confidence, 0.98, 0.02);
  for (const char* f : {"receipt.png", "face.png", "astronaut.jpg"})
    EXPECT_TRUE(image_labels(fixtures / f, classifier_only).empty()) << f;
}

}  // namespace
}  // namespace vorl::content
