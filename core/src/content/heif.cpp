#include "content/heif.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "content/heif_sizes.h"

namespace vorl::content {

namespace {

using Context = std::unique_ptr<heif_context, decltype(&heif_context_free)>;
using Handle = std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)>;

uint64_t pixels(const heif_image_handle* h) {
  return uint64_t(std::max(0, heif_image_handle_get_width(h))) * uint64_t(std::max(0, heif_image_handle_get_height(h)));
}

// Phones store a 320 × 240 thumbnail beside a 12-megapixel photo. One of the same shape (within
// 2%, so neither cropped nor padded) with enough pixels serves instead; the smallest such is taken.
Handle thumbnail(const heif_image_handle* primary, uint64_t enough) {
  Handle best(nullptr, heif_image_handle_release);
  if (enough == 0) return best;
  int n = std::clamp(heif_image_handle_get_number_of_thumbnails(primary), 0, 16);
  std::vector<heif_item_id> ids(size_t(n) + 1);
  n = heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), n);
  const int64_t w = heif_image_handle_get_width(primary), h = heif_image_handle_get_height(primary);
  for (int i = 0; i < n; ++i) {
    heif_image_handle* t = nullptr;
    if (heif_image_handle_get_thumbnail(primary, ids[size_t(i)], &t).code != heif_error_Ok || !t) continue;
    Handle thumb(t, heif_image_handle_release);
    const int64_t tw = heif_image_handle_get_width(t), th = heif_image_handle_get_height(t);
    bool shape = tw > 0 && th > 0 && tw <= w && th <= h && std::abs(tw * h - th * w) * 50 <= tw * h;
    if (shape && pixels(t) >= enough && (!best || pixels(t) < pixels(best.get()))) best = std::move(thumb);
  }
  return best;
}

}  // namespace

bool is_heif(std::string_view file) {
  // libheif is unsure of files whose main brand is the generic mif1 (some phones' and Exiv2's
  // samples), and reads them all the same.
  if (file.size() < 12) return false;
  int len = int(std::min<size_t>(file.size(), 64));
  auto kind = heif_check_filetype(reinterpret_cast<const uint8_t*>(file.data()), len);
  return kind == heif_filetype_yes_supported || kind == heif_filetype_maybe;
}

std::optional<HeifPicture> decode_heif(std::string_view file, const HeifRequest& request) {
  auto extent = heif_extent(file);
  if (!extent || extent->pixels > request.max_pixels || extent->side > request.max_side) return std::nullopt;
  Context ctx(heif_context_alloc(), heif_context_free);
  if (!ctx) return std::nullopt;
  // libheif refuses a larger side while it reads the boxes, before it allocates for one.
  heif_context_set_maximum_image_size_limit(ctx.get(), int(std::min<uint32_t>(request.max_side, 1u << 30)));
  // Images are described one per worker thread already; tiles are decoded on the calling thread.
  heif_context_set_max_decoding_threads(ctx.get(), 0);
  if (heif_context_read_from_memory_without_copy(ctx.get(), file.data(), file.size(), nullptr).code != heif_error_Ok)
    return std::nullopt;
  heif_image_handle* p = nullptr;
  if (heif_context_get_primary_image_handle(ctx.get(), &p).code != heif_error_Ok || !p) return std::nullopt;
  Handle primary(p, heif_image_handle_release);
  if (pixels(p) == 0) return std::nullopt;

  Handle thumb = thumbnail(p, request.enough);
  const heif_image_handle* which = thumb ? thumb.get() : p;
  const bool gray = request.channels == Channels::Gray;
  std::unique_ptr<heif_decoding_options, decltype(&heif_decoding_options_free)> options(heif_decoding_options_alloc(),
                                                                                       heif_decoding_options_free);
  if (!options) return std::nullopt;
  options->convert_hdr_to_8bit = 1;  // 10-bit HDR photos come as 8 bits like the rest
  heif_image* img = nullptr;
  // Grey is the luma plane as decoded: libheif cannot convert to monochrome, and an RGB picture
  // would take three times the memory.
  heif_error e = heif_decode_image(which, &img, gray ? heif_colorspace_YCbCr : heif_colorspace_RGB,
                                   gray ? heif_chroma_420 : heif_chroma_interleaved_RGB, options.get());
  if (e.code != heif_error_Ok || !img) return std::nullopt;
  HeifPicture out;
  out.image.reset(img, heif_image_release);
  const heif_channel channel = gray ? heif_channel_Y : heif_channel_interleaved;
  if (heif_image_get_bits_per_pixel_range(img, channel) != 8) return std::nullopt;
  out.width = heif_image_get_width(img, channel);
  out.height = heif_image_get_height(img, channel);
  out.pixels = heif_image_get_plane_readonly(img, channel, &out.stride);
  const int row = out.width * (gray ? 1 : 3);
  if (!out.pixels || out.width <= 0 || out.height <= 0 || out.stride < row) return std::nullopt;
  return out;
}

}  // namespace vorl::content
