// Unicode text on ICU. All text is UTF-8 in std::string; lengths and positions count Unicode
// scalar values. Every other module reaches Unicode through here.
#pragma once
#include <string>
#include <string_view>

namespace vorl::text {

// Bytes as text: each invalid UTF-8 sequence becomes U+FFFD (maximal-subpart rule).
std::string lossy(std::string_view bytes);
bool is_utf8(std::string_view bytes);
bool is_ascii(std::string_view bytes);
// Decodes one character at i and moves i past it; an invalid sequence gives U+FFFD and moves past
// its maximal subpart (so i - before tells a bad sequence from a spelled-out U+FFFD).
char32_t next_char(std::string_view bytes, size_t& i);

std::u32string decode(std::string_view utf8);  // input must be valid UTF-8 (or goes through lossy)
std::string encode(std::u32string_view chars);
void append(std::string& out, char32_t c);
size_t length(std::string_view utf8);                       // count of scalar values
size_t offset_of(std::string_view utf8, size_t chars);      // byte offset of char index (clamped)

// Full Unicode case mappings (ß -> SS), no locale.
std::string lower(std::string_view s);
std::string upper(std::string_view s);
std::string lower_char(char32_t c);
std::string upper_char(char32_t c);

std::string nfc(std::string_view s);
std::string nfd(std::string_view s);
// Canonical decomposition, combining marks (Mn, Mc, Me) dropped, canonical composition.
std::string strip_accents(std::string_view s);

bool is_alnum(char32_t c);  // Alphabetic or numeric (Nd, Nl, No), any script
bool is_space(char32_t c);  // White_Space
bool is_mark(char32_t c);   // Mn, Mc, Me

std::string_view trim(std::string_view s);        // Unicode white space, both ends
std::string_view trim_start(std::string_view s);

// Every character in its usual Latin rendering, ASCII only; what has none becomes "[?]".
std::string to_ascii(std::string_view s);

}  // namespace vorl::text
