#include "platform/plugin.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/library.h"

#include "content/vision_plugin.h"
#include "lib/parallel_plugin.h"
#include "meta/audio_plugin.h"
#include "meta/exif_plugin.h"
#include "meta/pdf_plugin.h"

namespace vorl::platform {
namespace {

struct Newer {
  static constexpr uint32_t kVersion = meta::ExifPlugin::kVersion + 1;
  uint32_t version;
};

// Every plugin that the build makes exports a table of the version the core was built with; a
// table of any other version is refused and reported, so a stale plugin reads as a missing one.
TEST(Plugins, TablesOfTheirVersionOnly) {
  (void)library::failures();
  EXPECT_EQ(plugin_table<Newer>("exif"), nullptr);
  EXPECT_EQ(library::failures(), std::vector<std::string>{fmt::format("plugin exif not loaded: it is of version {} where this vorl needs {}",
                                                                       meta::ExifPlugin::kVersion, Newer::kVersion)});
  EXPECT_NE(plugin_table<meta::ExifPlugin>("exif"), nullptr);
  EXPECT_NE(plugin_table<meta::AudioPlugin>("audio"), nullptr);
  EXPECT_NE(plugin_table<meta::PdfPlugin>("pdf"), nullptr);
  EXPECT_NE(plugin_table<ParallelPlugin>("parallel"), nullptr);
  const auto* vision = plugin_table<content::VisionPlugin>("vision");
  ASSERT_NE(vision, nullptr);
  EXPECT_NE(vision->image_labels, nullptr);
  EXPECT_EQ(library::failures(), std::vector<std::string>{});

  EXPECT_EQ(plugin_table<meta::ExifPlugin>("nonesuch"), nullptr);
  const auto missing = library::failures();
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_TRUE(missing[0].starts_with("plugin nonesuch not loaded: ")) << missing[0];
}

}  // namespace
}  // namespace vorl::platform
