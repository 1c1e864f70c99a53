// The length of an MPEG transport stream (.mts, .m2ts, .ts): from the presentation times of each
// stream's first packets to those of its last, read in the first and the last 64 KiB only.
#include <map>
#include <string_view>

#include "meta/readers.h"

namespace vorl::meta {

namespace {

constexpr size_t kWindow = 64 << 10;
constexpr uint64_t kWrap = uint64_t{1} << 33;  // presentation times count 90 kHz ticks in 33 bits

unsigned byte(std::string_view b, size_t i) { return static_cast<unsigned char>(b[i]); }

// The presentation time of each stream whose payload starts in a packet of the window, the first
// or the last found.
void times(std::string_view w, size_t packet, size_t prefix, bool last, std::map<unsigned, uint64_t>& out) {
  size_t at = 0;  // the first packet boundary in the window: a sync byte that the next packets repeat
  while (at + 2 * packet <= w.size() && !(byte(w, at + prefix) == 0x47 && byte(w, at + prefix + packet) == 0x47)) ++at;
  for (; at + packet <= w.size(); at += packet) {
    std::string_view p = w.substr(at + prefix, packet - prefix);
    if (byte(p, 0) != 0x47 || !(byte(p, 1) & 0x40)) continue;  // no sync, or no payload start
    const unsigned pid = (byte(p, 1) & 0x1F) << 8 | byte(p, 2), control = byte(p, 3) >> 4 & 3;
    if (!(control & 1)) continue;  // no payload
    size_t pes = 4 + ((control & 2) ? 1 + byte(p, 4) : 0);
    if (pes + 14 > p.size() || byte(p, pes) != 0 || byte(p, pes + 1) != 0 || byte(p, pes + 2) != 1) continue;
    const unsigned stream = byte(p, pes + 3);
    const bool media = stream == 0xBD || stream == 0xFD || (stream >= 0xC0 && stream <= 0xEF);  // FD: Blu-ray's AC-3
    if (!media || !(byte(p, pes + 7) & 0x80)) continue;  // no presentation time
    const size_t t = pes + 9;
    const uint64_t pts = uint64_t{byte(p, t) >> 1 & 7} << 30 | uint64_t{byte(p, t + 1)} << 22 |
                         uint64_t{byte(p, t + 2) >> 1} << 15 | uint64_t{byte(p, t + 3)} << 7 | byte(p, t + 4) >> 1;
    if (last || !out.contains(pid)) out[pid] = pts;
  }
}

}  // namespace

bool mpeg_ts(const Source& s, Map& m) {
  std::string_view h = s.head;
  // Transport packets of 188 bytes, or of 192 in M2TS (a 4-byte time code before each).
  size_t packet = 0, prefix = 0;
  if (h.size() >= 189 && byte(h, 0) == 0x47 && byte(h, 188) == 0x47) packet = 188;
  else if (h.size() >= 197 && byte(h, 4) == 0x47 && byte(h, 196) == 0x47) packet = 192, prefix = 4;
  else return false;
  std::map<unsigned, uint64_t> first, last;
  times(h.substr(0, kWindow), packet, prefix, false, first);
  const uint64_t from = s.file.size - std::min<uint64_t>(s.file.size, kWindow);
  if (auto tail = s.bytes(from, s.file.size - from)) times(*tail, packet, prefix, true, last);
  uint64_t ticks = 0;
  for (auto [pid, start] : first)
    if (auto end = last.find(pid); end != last.end()) ticks = std::max(ticks, (end->second + kWrap - start) % kWrap);
  if (ticks > 0) m.set("duration", Val{static_cast<double>(ticks) / 90000});
  return true;
}

}  // namespace vorl::meta
