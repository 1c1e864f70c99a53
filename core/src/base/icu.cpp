/*
 * Binds ICU's C functions into two static tables on first use and returns a table only when every
 * symbol in it was found. A failed load is remembered too, so later calls return null without
 * another attempt or report.
 */
#include "base/icu.h"

#include "base/library.h"

namespace vorl::icu {

namespace {

library::Wanted part(const char* stem) {
  // The headers' version picks the file, since the exported names carry it too: with version 72,
  // libicuuc becomes libicuuc.so.72.
  return {.name = "ICU", .file = std::string(stem) + ".so." U_ICU_VERSION_SHORT, .without = "text beyond ASCII was left as it was"};
}

}  // namespace

const Common* common() {
  static Common c;
  static const bool loaded = library::load(part("libicuuc"), [](library::Symbols& s) {
    return s.find(c.from_utf8, VORL_SYMBOL(u_strFromUTF8WithSub)) && s.find(c.to_utf8, VORL_SYMBOL(u_strToUTF8WithSub)) &&
           s.find(c.to_lower, VORL_SYMBOL(u_strToLower)) && s.find(c.to_upper, VORL_SYMBOL(u_strToUpper)) &&
           s.find(c.nfc, VORL_SYMBOL(unorm2_getNFCInstance)) && s.find(c.nfd, VORL_SYMBOL(unorm2_getNFDInstance)) &&
           s.find(c.normalize, VORL_SYMBOL(unorm2_normalize)) && s.find(c.char_type, VORL_SYMBOL(u_charType)) &&
           s.find(c.has_property, VORL_SYMBOL(u_hasBinaryProperty));
  }).has_value();
  return loaded ? &c : nullptr;
}

const Transforms* transforms() {
  static Transforms t;
  // When common() fails, libicui18n is not tried and adds no second report.
  static const bool loaded = common() && library::load(part("libicui18n"), [](library::Symbols& s) {
    return s.find(t.open, VORL_SYMBOL(utrans_openU)) && s.find(t.run, VORL_SYMBOL(utrans_transUChars)) &&
           s.find(t.close, VORL_SYMBOL(utrans_close));
  }).has_value();
  return loaded ? &t : nullptr;
}

}  // namespace vorl::icu
