// The length of an MPEG transport stream (.mts, .m2ts, .ts): from the presentation times of each
// stream's first packets to those of its last, read in the first and the last 64 KiB only; and the
// rate and channels of its first sound stream (AC-3, AAC in ADTS or MPEG audio) from the header of
// the first frame there.
#include <algorithm>
#include <map>
#include <string_view>

#include "meta/readers.h"

namespace vorl::meta {

namespace {

constexpr size_t kWindow = 64 << 10;
constexpr uint64_t kWrap = uint64_t{1} << 33;  // presentation times count 90 kHz ticks in 33 bits

unsigned byte(std::string_view b, size_t i) { return static_cast<unsigned char>(b[i]); }

struct Sound {
  unsigned rate = 0, channels = 0;
};

// The header of the frame that starts a sound stream's first payload.
Sound sound(std::string_view f) {
  if (f.size() >= 7 && byte(f, 0) == 0x0B && byte(f, 1) == 0x77 && (byte(f, 5) >> 3) <= 10) {  // AC-3, not E-AC-3
    static constexpr unsigned kRates[] = {48000, 44100, 32000, 0}, kChannels[] = {2, 1, 2, 3, 3, 4, 4, 5};
    const unsigned bits = byte(f, 6) << 8 | (f.size() > 7 ? byte(f, 7) : 0), acmod = bits >> 13;
    // The mixing levels that some layouts carry come before the low-frequency channel's bit.
    int skip = ((acmod & 1) && acmod != 1 ? 2 : 0) + ((acmod & 4) ? 2 : 0) + (acmod == 2 ? 2 : 0);
    const unsigned rate = kRates[byte(f, 4) >> 6];
    if (rate == 0 || (skip > 0 && f.size() < 8)) return {};
    return {rate, kChannels[acmod] + (bits >> (12 - skip) & 1)};
  }
  if (f.size() >= 4 && byte(f, 0) == 0xFF && (byte(f, 1) & 0xF6) == 0xF0) {  // ADTS
    static constexpr unsigned kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
                                          16000, 12000, 11025, 8000,  7350,  0,     0,     0};
    const unsigned config = (byte(f, 2) & 1) << 2 | byte(f, 3) >> 6, rate = kRates[byte(f, 2) >> 2 & 0xF];
    if (rate == 0) return {};
    return {rate, config == 7 ? 8 : config};
  }
  if (f.size() >= 4 && byte(f, 0) == 0xFF && (byte(f, 1) & 0xE0) == 0xE0 && (byte(f, 1) >> 3 & 3) != 1 &&
      (byte(f, 1) >> 1 & 3) != 0) {  // MPEG audio
    static constexpr unsigned kRates[] = {44100, 48000, 32000, 0};
    const unsigned version = byte(f, 1) >> 3 & 3, divide = version == 3 ? 1 : version == 2 ? 2 : 4;
    if ((byte(f, 2) >> 4) == 15 || kRates[byte(f, 2) >> 2 & 3] == 0) return {};  // no bit rate, or no sample rate
    return {kRates[byte(f, 2) >> 2 & 3] / divide, (byte(f, 3) >> 6) == 3 ? 1u : 2u};
  }
  return {};
}

// The presentation time of each stream whose payload starts in a packet of the window, the first
// or the last found.
void times(std::string_view w, size_t packet, size_t prefix, bool last, std::map<unsigned, uint64_t>& out,
           Sound* first_sound = nullptr) {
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
    if (first_sound && first_sound->channels == 0 && (stream & 0xF0) != 0xE0)
      *first_sound = sound(p.substr(std::min(p.size(), pes + 9 + byte(p, pes + 8))));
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
  Sound audio;
  times(h.substr(0, kWindow), packet, prefix, false, first, &audio);
  const uint64_t from = s.file.size - std::min<uint64_t>(s.file.size, kWindow);
  if (auto tail = s.bytes(from, s.file.size - from)) times(*tail, packet, prefix, true, last);
  uint64_t ticks = 0;
  for (auto [pid, start] : first)
    if (auto end = last.find(pid); end != last.end()) ticks = std::max(ticks, (end->second + kWrap - start) % kWrap);
  // A stream too short for any stream to have two presentation times still spans from the first
  // stream's start to the last one's (sound usually leads the picture): the span of the first
  // times when the last ones are the same.
  if (ticks == 0 && first.size() > 1 && first == last) {
    auto [low, high] = std::minmax_element(first.begin(), first.end(), [](auto& a, auto& b) { return a.second < b.second; });
    ticks = (high->second + kWrap - low->second) % kWrap;
    if (ticks > kWrap / 2) ticks = 0;  // times that wrapped, or that belong to no one timeline
  }
  if (ticks > 0) m.set("duration", Val{static_cast<double>(ticks) / 90000});
  if (audio.rate > 0) m.set("samplerate", Val{static_cast<double>(audio.rate)});
  if (audio.channels > 0) m.set("channels", Val{static_cast<double>(audio.channels)});
  return true;
}

}  // namespace vorl::meta
