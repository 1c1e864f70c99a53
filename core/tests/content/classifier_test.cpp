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

// Class numbers are places in ImageNet-22k's output (timm's imagenet22k_synsets.txt).
constexpr size_t golden_retriever = 2264, labrador = 2265, japanese_wisteria = 19920, chinese_wisteria = 19921,
                 seashore = 14393, car = 5328, vine = 17302, silver_fir = 17400, mountain_hemlock = 17427,
                 ridge = 14377, mountain_range = 14373, snowdrift = 14406, snowbank = 10519, circle = 21666,
                 venn_diagram = 11623, chromatic_colour = 12008, primary_pigment = 12002;

TEST(ClassLabels, ClassesAddUpAndThePhotoIsNamedByTheMostSpecificWordSeen) {
  struct Case {
    std::vector<std::pair<size_t, float>> probs;  // class, probability; the rest are 0
    std::vector<Label> labels;
  };
  std::vector<std::pair<size_t, float>> unsure;  // a network sure of nothing
  for (size_t c = 0; c < imagenet_classes; ++c) unsure.push_back({c, 1.0f / imagenet_classes});
  const Case cases[] = {
      {{{seashore, 0.9f}}, {{"seashore", 0.9f}}},                        // "seashore, coast, seacoast"
      {{{golden_retriever, 0.2f}, {labrador, 0.2f}}, {{"dog", 0.4f}}},  // two breeds: surely a dog
      {{{golden_retriever, 0.3f}}, {}},                                 // not above the threshold
      {{{japanese_wisteria, 0.5f}, {chinese_wisteria, 0.2f}}, {{"wisteria", 0.7f}}},  // not "vine", "plant"
      {{{japanese_wisteria, 0.2f}, {vine, 0.2f}}, {{"vine", 0.4f}}},   // a vine, of which kind unsure
      {{{car, 0.35f}, {labrador, 0.6f}, {0, std::nanf("")}}, {{"dog", 0.6f}, {"car", 0.35f}}},
      {unsure, {}},
      // Broad words are seen from a lower cut, their confidence scaled to the others'.
      {{{silver_fir, 0.13f}, {mountain_hemlock, 0.12f}}, {{"tree", 0.375f}}},
      {{{silver_fir, 0.1f}, {mountain_hemlock, 0.1f}}, {}},
      {{{golden_retriever, 0.25f}}, {}},  // a thing's word is not
      // Classes that WordNet files apart add up where a photo shows one thing.
      {{{ridge, 0.2f}, {mountain_range, 0.15f}}, {{"mountain", 0.525f}}},
      {{{snowdrift, 0.15f}, {snowbank, 0.1f}}, {{"snow", 0.375f}}},
      {{{circle, 0.2f}, {venn_diagram, 0.15f}}, {{"drawing", 0.35f}}},
      {{{chromatic_colour, 0.2f}, {primary_pigment, 0.15f}}, {{"colour", 0.525f}}},  // a colour chart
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

// ImageNet's person classes name people by judgement and insult: persons are the detectors' to
// name, and no class of that subtree has a word, nor any class named by an insult, nor skin colour.
TEST(ClassLabels, NoWordForPeopleOrForInsults) {
  constexpr size_t woman = 17262, child = 15173, girl = 15676, serviceman = 16787, female_dog = 2165, complexion = 12063;
  for (size_t c : {woman, child, girl, serviceman, female_dog, complexion}) {
    EXPECT_EQ(imagenet_class_words[c], no_word) << c;
    std::vector<float> p(imagenet_classes, 0);
    p[c] = 1;
    EXPECT_TRUE(class_labels(p.data(), p.size()).empty()) << c;
  }
}

// Each word becomes part of a file name: lower-case letters, with single spaces or hyphens inside;
// the words above each lead to the top without a loop.
TEST(ClassLabels, EveryWordIsPlainAndTheTreeEnds) {
  for (size_t i = 0; i < imagenet_word_count; ++i) {
    std::string_view w = imagenet_words[i].text;
    ASSERT_FALSE(w.empty());
    EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(w.front())) && std::isalpha(static_cast<unsigned char>(w.back()))) << w;
    for (char c : w) EXPECT_TRUE((c >= 'a' && c <= 'z') || c == ' ' || c == '-') << w;
    EXPECT_EQ(w.find("  "), std::string_view::npos) << w;
    size_t steps = 0;
    for (uint16_t u = imagenet_words[i].parent; u != no_word && steps <= imagenet_word_count; u = imagenet_words[u].parent) {
      ASSERT_LT(u, imagenet_word_count) << w;
      ++steps;
    }
    EXPECT_LE(steps, imagenet_word_count) << w;
  }
  for (uint16_t w : imagenet_class_words) EXPECT_TRUE(w == no_word || w < imagenet_word_count);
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
  EXPECT_NEAR(coffee[0].confidence, 0.43, 0.05);
  for (const char* f : {"receipt.png", "face.png", "astronaut.jpg"})
    EXPECT_TRUE(image_labels(fixtures / f, classifier_only).empty()) << f;
}

}  // namespace
}  // namespace vorl::content
