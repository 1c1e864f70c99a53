// ICU, loaded the first time a text needs more than ASCII (most runs never do), by base/library.
// Only base/text uses this.
#pragma once
#define U_SHOW_CPLUSPLUS_API 0
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utrans.h>

namespace vorl::icu {

// The C functions text needs, each of the type its header declares.
struct Common {
  decltype(&u_strFromUTF8WithSub) from_utf8;
  decltype(&u_strToUTF8WithSub) to_utf8;
  decltype(&u_strToLower) to_lower;
  decltype(&u_strToUpper) to_upper;
  decltype(&unorm2_getNFCInstance) nfc;
  decltype(&unorm2_getNFDInstance) nfd;
  decltype(&unorm2_normalize) normalize;
  decltype(&u_charType) char_type;
  decltype(&u_hasBinaryProperty) has_property;
};

struct Transforms {
  decltype(&utrans_openU) open;
  decltype(&utrans_transUChars) run;
  decltype(&utrans_close) close;
};

// Nullptr when ICU cannot be loaded (base/library reports why). Safe from many threads; each
// library is opened once.
const Common* common();
const Transforms* transforms();  // also loads common()

}  // namespace vorl::icu
