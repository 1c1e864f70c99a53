// End-to-end: recipe 34 names photos after what the built-in classifier, object detector and Haar
// cascades see; a damaged detector model is refused, and a missing classifier named, with one line
// each while the other engines go on.
#include <gtest/gtest.h>

#include "testing.h"

using namespace vorl::testing;
namespace fs = std::filesystem;

namespace {

const fs::path fixtures = fs::path(VORL_SOURCE_DIR) / "tests/fixtures/content";
const fs::path models = fs::path(VORL_BINARY).parent_path() / "../share/vorl/models";

// What a run says when the classifier is not installed.
const std::string no_classifier =
    "image classifier not installed (share/vorl/models/convnext_t22k.onnx): labels come from the other engines; the "
    "vorl-content package ships it, scripts/fetch_classifier.sh BUILD_DIR fetches it\n";

}  // namespace

TEST(Labels, PhotosNamedAfterWhatIsInThem) {
  if (!fs::exists(models / "centernet.pb")) GTEST_SKIP() << "the object detector is not installed (scripts/fetch_detector.sh)";
  // The classifier sees an espresso; without it the detector's less sure cup names the photo.
  const bool classifier = fs::exists(models / "convnext_t22k.onnx");
  const std::string cup = classifier ? "espresso.jpg" : "cup.jpg";
  Sandbox e;
  fs::copy_file(fixtures / "astronaut.jpg", e.work / "IMG_0001.jpg");
  fs::copy_file(fixtures / "coffee.jpg", e.work / "IMG_0002.jpg");
  auto r = e.run({"--recipe", "34", "--apply", "."});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, classifier ? "" : no_classifier);
  EXPECT_EQ(tree(e.work), (std::vector<std::string>{cup, "face person.jpg"}));
  EXPECT_EQ(read_file(e.work / "face person.jpg"), read_file(fixtures / "astronaut.jpg"));
  EXPECT_EQ(read_file(e.work / cup), read_file(fixtures / "coffee.jpg"));
}

// A copy of vorl with its core and vision plugin finds the model in share/vorl/models beside the
// core's folder, as the build tree does; a damaged one there is refused before OpenCV reads it.
TEST(Labels, DamagedModelIsRefusedAndTheCascadesStandIn) {
  Sandbox e;
  const fs::path bin = fs::path(VORL_BINARY).parent_path();
  fs::create_directories(e.dir / "bin");
  for (const char* f : {"vorl", "libvorl_core.so", "libvorl_vision.so"}) fs::copy_file(bin / f, e.dir / "bin" / f);
  fs::path model = e.dir / "share/vorl/models/centernet.pb";
  fs::copy_file(fixtures / "astronaut.jpg", e.work / "IMG_0001.jpg");
  const std::string whole(8155413, 'x');  // the recorded size, other bytes
  struct Case {
    std::string bytes;
    std::string why;
  };
  for (const Case& c : {Case{whole.substr(0, 4000000), "4000000 bytes, 8155413 expected"},
                        Case{whole, "its SHA-256 is not the one recorded"}}) {
    write_file(model, c.bytes);
    auto r = run_vorl({"--recipe", "34", "IMG_0001.jpg"}, e.work, e.home, {{"LD_LIBRARY_PATH", (e.dir / "bin").string()}},
                      "Europe/Berlin", e.dir / "bin/vorl");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "IMG_0001.jpg -> face.jpg\n");
    EXPECT_EQ(r.err, "object detector " + model.string() + " refused: " + c.why + "\n" + no_classifier);
  }
}
