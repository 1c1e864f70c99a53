#include "content/heif_sizes.h"

#include <algorithm>
#include <map>
#include <string>

#include "base/bytes.h"
#include "content/image_header.h"
#include "meta/bmff.h"

namespace vorl::content {

namespace {

using meta::Box;
using meta::BoxFields;
using meta::each_box;
using meta::find_box;

// HEVC's bit-level fields (ITU-T H.265 7.3), over a NAL unit's payload without its emulation
// prevention bytes.
struct Bits {
  std::string rbsp;
  size_t bit = 0;
  bool ok = true;
  uint64_t u(int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) {
      if (bit >= rbsp.size() * 8) return ok = false, 0;
      v = v << 1 | ((static_cast<unsigned char>(rbsp[bit / 8]) >> (7 - bit % 8)) & 1);
      ++bit;
    }
    return v;
  }
  uint64_t ue() {
    int zeros = 0;
    while (ok && u(1) == 0)
      if (++zeros > 31) return ok = false, 0;
    return ok ? (uint64_t(1) << zeros) - 1 + u(zeros) : 0;
  }
};

// The picture size of a sequence parameter set (NAL unit type 33, its 2-byte header included).
std::optional<std::pair<uint64_t, uint64_t>> sps_size(std::string_view nal) {
  Bits r;
  // The size lies within about the first 100 bytes: each sub-layer's profile and level take 11.
  int zeros = 0;
  for (size_t i = 2; i < nal.size() && r.rbsp.size() < 160; ++i) {
    if (zeros >= 2 && nal[i] == 3) {
      zeros = 0;
      continue;
    }
    r.rbsp += nal[i];
    zeros = nal[i] == 0 ? zeros + 1 : 0;
  }
  r.u(4);  // sps_video_parameter_set_id
  const int sub_layers = int(r.u(3));
  r.u(1);
  r.u(96);  // general profile, tier and level
  bool profile[8] = {}, level[8] = {};
  for (int i = 0; i < sub_layers; ++i) profile[i] = r.u(1), level[i] = r.u(1);
  if (sub_layers > 0)
    for (int i = sub_layers; i < 8; ++i) r.u(2);
  for (int i = 0; i < sub_layers; ++i) r.u((profile[i] ? 88 : 0) + (level[i] ? 8 : 0));
  r.ue();  // sps_seq_parameter_set_id
  if (r.ue() == 3) r.u(1);  // chroma_format_idc, separate_colour_plane_flag
  uint64_t w = r.ue(), h = r.ue();
  if (!r.ok) return std::nullopt;
  return std::pair{w, h};
}

struct Extent {
  HeifExtent e;
  bool ok = true;
  void add(uint64_t w, uint64_t h) {
    e.side = std::max({e.side, w, h});
    e.pixels = std::max(e.pixels, w * h);  // each below 2^32
  }
  // Every sequence parameter set among NAL units that each lead with a `length`-byte size.
  void nals(std::string_view b, size_t length) {
    while (ok && !b.empty()) {
      uint64_t n = b.size() >= length ? be(b, 0, length) : UINT64_MAX;
      if (n > b.size() - std::min(b.size(), length)) return void(ok = false);
      std::string_view nal = b.substr(length, n);
      if (nal.size() >= 2 && ((static_cast<unsigned char>(nal[0]) >> 1) & 0x3F) == 33) {
        auto s = sps_size(nal);
        if (!s) return void(ok = false);
        add(s->first, s->second);
      }
      b.remove_prefix(length + n);
    }
  }
  // The parameter sets of an HEVC configuration (hvcC): arrays of NAL units with 2-byte sizes.
  void config(std::string_view c) {
    if (c.size() < 23) return void(ok = false);
    BoxFields r{c, 22};
    for (uint64_t arrays = r.take(1), i = 0; r.ok && i < arrays; ++i) {
      r.take(1);
      for (uint64_t count = r.take(2), k = 0; r.ok && k < count; ++k) {
        uint64_t n = r.take(2);
        if (!r.ok || n > c.size() - r.at) return void(ok = false);
        nals(c.substr(r.at - 2, n + 2), 2);
        r.at += n;
      }
    }
    ok = ok && r.ok;
  }
};

// Adds what an item of `type` with `data` makes the decoder allocate; false for an image type
// that is not read here.
bool add_item(std::string_view type, std::string_view data, Extent& x) {
  if (type == "hvc1") {
    x.nals(data, 4);  // as libheif hands them to the decoder
  } else if (type == "grid") {
    BoxFields r{data, 1};
    const size_t field = (r.take(1) & 1) ? 4 : 2;
    r.take(2);  // rows and columns
    const uint64_t w = r.take(field), h = r.take(field);
    if (!r.ok) return false;
    x.add(w, h);
  } else if (type == "jpeg") {
    auto head = image_header(data);
    if (!head || head->format != ImageFormat::Jpeg) return false;
    x.add(head->width, head->height);
  } else {
    return type == "Exif" || type == "mime" || type == "uri ";
  }
  return true;
}

// Item types by number (infe, versions 2 and 3; earlier ones name no type, so no image).
std::optional<std::map<uint64_t, std::string_view>> item_types(std::string_view iinf) {
  const size_t entries = !iinf.empty() && iinf[0] == 0 ? 6 : 8;
  if (iinf.size() < entries) return std::nullopt;
  std::map<uint64_t, std::string_view> types;
  bool ok = true;
  ok = each_box(iinf.substr(entries), [&](const Box& e) {
    if (e.type != "infe" || e.payload.empty() || e.payload[0] < 2) return true;
    const size_t id = e.payload[0] == 2 ? 2 : 4;
    if (e.payload.size() < 4 + id + 2 + 4) return ok = false;
    types[be(e.payload, 4, id)] = e.payload.substr(4 + id + 2, 4);
    return true;
  }) && ok;
  if (!ok) return std::nullopt;
  return types;
}

// Each item's data (iloc, versions 0 to 2; in the file or in idat) through add_item, one item at
// a time: copied only when it lies in several extents, and then no larger than the file.
bool add_items(std::string_view file, std::string_view meta, Extent& x) {
  auto iinf = find_box(meta, "iinf");
  auto iloc = find_box(meta, "iloc");
  auto types = iinf ? item_types(*iinf) : std::nullopt;
  if (!types || !iloc || iloc->size() < 4) return false;
  const std::string_view idat = find_box(meta, "idat").value_or(std::string_view());
  BoxFields r{*iloc, 4};
  const int version = static_cast<unsigned char>((*iloc)[0]);
  const uint64_t sizes = r.take(2);
  const size_t offset_size = (sizes >> 12) & 0xF, length_size = (sizes >> 8) & 0xF;
  const size_t base_size = (sizes >> 4) & 0xF, index_size = version > 0 ? sizes & 0xF : 0;
  const size_t id_size = version == 2 ? 4 : 2;
  // Extents of no bytes at all would let a small box describe billions of them.
  if (offset_size + length_size + index_size == 0) return false;
  std::string room;
  for (uint64_t count = r.take(id_size), i = 0; r.ok && i < count; ++i) {
    const uint64_t id = r.take(id_size), method = version > 0 ? r.take(2) & 0xF : 0;
    r.take(2);  // data reference
    const uint64_t base = r.take(base_size);
    auto type = types->find(id);
    std::string_view data;
    room.clear();
    for (uint64_t extents = r.take(2), k = 0; r.ok && k < extents; ++k) {
      r.take(index_size);
      const uint64_t offset = r.take(offset_size), length = r.take(length_size);
      if (!r.ok || type == types->end()) continue;
      std::string_view from = method == 0 ? file : method == 1 ? idat : std::string_view();
      if (method > 1 || base > from.size() || offset > from.size() - base) return false;
      std::string_view rest = from.substr(base + offset);
      if (length > rest.size()) return false;
      std::string_view extent = rest.substr(0, length == 0 ? rest.size() : length);
      if (k == 0) {
        data = extent;
        continue;
      }
      if (k == 1) room = data;
      if (extent.size() > file.size() - room.size()) return false;  // extents may repeat a range
      room += extent;
      data = room;
    }
    if (r.ok && type != types->end() && !add_item(type->second, data, x)) return false;
  }
  return r.ok;
}

}  // namespace

std::optional<HeifExtent> heif_extent(std::string_view file) {
  auto meta = find_box(file, "meta");
  if (!meta || meta->size() < 4) return std::nullopt;
  const std::string_view inside = meta->substr(4);  // after the version and flags
  Extent x;
  if (!add_items(file, inside, x)) return std::nullopt;
  // Each HEVC configuration, whichever image it belongs to.
  auto iprp = find_box(inside, "iprp");
  auto ipco = iprp ? find_box(*iprp, "ipco") : std::nullopt;
  if (!ipco || !each_box(*ipco, [&](const Box& c) {
        if (c.type == "hvcC") x.config(c.payload);
        return x.ok;
      }))
    return std::nullopt;
  if (!x.ok) return std::nullopt;
  return x.e;
}

}  // namespace vorl::content
