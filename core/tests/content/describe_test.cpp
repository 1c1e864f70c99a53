#include "content/describe.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <thread>
#include <vector>

#include "media.h"
#include "testing.h"

namespace vorl::content {
namespace {

using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

const fs::path fixtures = fs::path(VORL_SOURCE_DIR) / "tests/fixtures/content";

// A PDF with one object per page content; Helvetica is /F1 and a 2x2 grey image is /Im1.
std::string make_pdf(const std::vector<std::string>& pages) {
  // Objects refer to each other by position: the entry at index n is object n + 1. The page tree
  // at index 1 stays empty until the list of kids is built.
  std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  const int fixed = 4;  // catalog, pages, font, image
  // Each page takes two objects, the page and then its content stream. Page i is object 5 + 2i and
  // its stream 6 + 2i, so two pages give the kids 5 and 7. The pushes below must keep this order,
  // and another shared object means raising fixed.
  for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(fixed + 1 + 2 * i) + " 0 R ";
  objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
  objs.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  // The pixel data starts with a NUL byte, so the string needs its explicit length of 4; without
  // it the stream would be empty and contradict /Length.
  objs.push_back(
      "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
      "/BitsPerComponent 8 /Length 4 >>\nstream\n" + std::string("\x00\xff\xff\x00", 4) + "\nendstream");
  for (size_t i = 0; i < pages.size(); ++i) {
    objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> "
                   "/XObject << /Im1 4 0 R >> >> /Contents " + std::to_string(fixed + 2 + 2 * i) + " 0 R >>");
    objs.push_back("<< /Length " + std::to_string(pages[i].size()) + " >>\nstream\n" + pages[i] + "\nendstream");
  }
  return testing::media::pdf_file(objs);
}

const std::string text_page = "BT /F1 24 Tf 72 700 Td (Invoice 2291 Acme) Tj ET";
// The cm operator scales the unit square of the image to 200 x 200 points with its lower left
// corner at (72, 500).
const std::string image_page = "q 200 0 0 200 72 500 cm /Im1 Do Q";

TEST(LimitWords, SplitsTrimsAndCounts) {
  struct Case {
    const char* text;
    uint64_t words;
    std::optional<std::string> want;
  };
  // The number is an upper limit, and 0 still yields one word. Punctuation is trimmed from the
  // ends of a word but kept inside it, as in "well-known", while characters such as / and : split
  // words.
  const Case cases[] = {
      {"ACME MARKET Invoice #2291", 3, "ACME MARKET Invoice"},
      {"ACME MARKET Invoice #2291", 4, "ACME MARKET Invoice 2291"},
      {"ACME MARKET", 0, "ACME"},
      {"Meeting notes: Q3", 9, "Meeting notes Q3"},
      {"a/b\\c|d<e>f\"g*h?i:j", 20, "a b c d e f g h i j"},
      {"well-known (final) 'rock'n'roll'", 5, "well-known final rock'n'roll"},
      {"  \t\u00a0\u2003 spaced\u3000out\n", 5, "spaced out"},  // Unicode white space separates
      {"Straße № 5 — «Köln»", 5, "Straße 5 Köln"},                  // symbols-only pieces drop
      {"— ... !!!", 5, std::nullopt},
      {"", 3, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(limit_words(c.text, c.words), c.want) << c.text;
  EXPECT_EQ(limit_words("caf\xE9 ok", 5), "caf ok");  // invalid UTF-8 becomes U+FFFD, then trimmed
}

TEST(Describe, DocumentFirstNonBlankLine) {
  TempDir d;
  write_file(d / "notes.txt", "\n   \r\n\t\n  Meeting notes: Q3  \r\nsecond line\n");
  EXPECT_EQ(describe(d / "notes.txt", ContentMode::Text, 3), "Meeting notes Q3");
  EXPECT_EQ(describe(d / "notes.txt", ContentMode::Text, 2), "Meeting notes");
  EXPECT_EQ(describe(d / "notes.txt", ContentMode::Labels, 3), std::nullopt);

  // Only the first 4096 bytes count: a line that starts beyond them is not seen.
  write_file(d / "late.md", std::string(4096, '\n') + "Hidden\n");
  // The newlines fill offsets 0 to 4095, so "Hidden" starts at the first byte that is not looked
  // at.
  EXPECT_EQ(describe(d / "late.md", ContentMode::Text, 3), std::nullopt);
  write_file(d / "blank.csv", " \n\n");
  EXPECT_EQ(describe(d / "blank.csv", ContentMode::Text, 3), std::nullopt);

  // A zip container such as .docx has NUL bytes early: binary, nothing.
  write_file(d / "report.docx", std::string("PK\x03\x04\x14\x00\x06\x00", 8) + "[Content_Types].xml Report");
  EXPECT_EQ(describe(d / "report.docx", ContentMode::Text, 3), std::nullopt);
  write_file(d / "late-nul.txt", "Title line\n" + std::string(3000, 'x') + '\0');
  // The NUL sits at offset 3011, after a good title line but still within the 4096 bytes, and is
  // enough to make the file count as binary.
  EXPECT_EQ(describe(d / "late-nul.txt", ContentMode::Text, 3), std::nullopt);
}

TEST(Describe, CachedPerPathAndModeForTheProcess) {
  TempDir d;
  write_file(d / "a.txt", "First version\n");
  EXPECT_EQ(describe(d / "a.txt", ContentMode::Text, 5), "First version");
  write_file(d / "a.txt", "Second version\n");
  // The old text comes back although the file has changed, yet the new limit of 1 applies: the
  // limit is not part of the key.
  EXPECT_EQ(describe(d / "a.txt", ContentMode::Text, 1), "First");
  // The key is the path as given: another spelling of it is described afresh.
  EXPECT_EQ(describe(d.path / "." / "a.txt", ContentMode::Text, 5), "Second version");
}

TEST(Describe, KindsWithNothingToDescribe) {
  TempDir d;
  // The bytes of this file and the next would pass as a title line in a text file, so the result
  // shows that the kind of file decides.
  write_file(d / "song.mp3", "ID3 Title line\n");
  write_file(d / "clip.mov", "Title line\n");
  write_file(d / "scan.pdf", make_pdf({text_page}));
  fs::create_directories(d / "Trip.txt");
  EXPECT_EQ(describe(d / "song.mp3", ContentMode::Text, 3), std::nullopt);
  EXPECT_EQ(describe(d / "clip.mov", ContentMode::Labels, 3), std::nullopt);
  EXPECT_EQ(describe(d / "scan.pdf", ContentMode::Labels, 3), std::nullopt);
  EXPECT_EQ(describe(d / "Trip.txt", ContentMode::Text, 3), std::nullopt);
  EXPECT_EQ(describe(d / "missing.txt", ContentMode::Text, 3), std::nullopt);
  fs::create_symlink(d / "nowhere.png", d / "dangling.png");
  EXPECT_EQ(describe(d / "dangling.png", ContentMode::Text, 3), std::nullopt);
}

TEST(Describe, PdfFirstPageText) {
  TempDir d;
  write_file(d / "scan0042.pdf", make_pdf({text_page, "BT /F1 24 Tf 72 700 Td (Second page) Tj ET"}));
  // The limit of 5 exceeds the three words of page 1, so words taken from page 2 would show up in
  // the result.
  EXPECT_EQ(describe(d / "scan0042.pdf", ContentMode::Text, 5), "Invoice 2291 Acme");
  // Page 1 is a scanned picture without a text layer; the text of page 2 does not count.
  write_file(d / "scanned.pdf", make_pdf({image_page, text_page}));
  EXPECT_EQ(describe(d / "scanned.pdf", ContentMode::Text, 5), std::nullopt);

  std::string pdf = make_pdf({text_page});
  // Cutting after a third loses the end of the file, where a PDF keeps the position of its
  // cross-reference data.
  write_file(d / "cut.pdf", pdf.substr(0, pdf.size() / 3));
  write_file(d / "garbage.pdf", "%PDF-1.7\n\x01\x02 not a document at all");
  write_file(d / "empty.pdf", "");
  for (const char* f : {"cut.pdf", "garbage.pdf", "empty.pdf"})
    EXPECT_EQ(describe(d / f, ContentMode::Text, 5), std::nullopt) << f;
}

TEST(Describe, PasswordProtectedPdfGivesNothing) {
  fs::path locked = "/work/shared/corpus/py-pdf/libreoffice-writer-password.pdf";
  if (!fs::exists(locked)) GTEST_SKIP() << "corpus not present";
  EXPECT_EQ(describe(locked, ContentMode::Text, 5), std::nullopt);
}

TEST(Describe, RecognisesReceiptTextOnce) {
  TempDir d;
  fs::copy_file(fixtures / "receipt.png", d / "receipt.png");
  // The counter runs on across tests in the same process, so only its increase is compared. Three
  // calls with different limits may add just one run.
  uint64_t before = vision_runs();
  EXPECT_EQ(describe(d / "receipt.png", ContentMode::Text, 3), "ACME MARKET Invoice");
  EXPECT_EQ(describe(d / "receipt.png", ContentMode::Text, 4), "ACME MARKET Invoice 2291");
  EXPECT_EQ(describe(d / "receipt.png", ContentMode::Text, 0), "ACME");
  EXPECT_EQ(vision_runs() - before, 1u);

  // Stored on its side with EXIF orientation 6: read upright.
  fs::copy_file(fixtures / "receipt-sideways.jpg", d / "receipt-sideways.jpg");
  EXPECT_EQ(describe(d / "receipt-sideways.jpg", ContentMode::Text, 4), "ACME MARKET Invoice 2291");
}

// The page's layout is kept: a heading set larger than the lines below it (lost when the page
// was read as one uniform block), a white title on a dark banner, the small type of a fax, and
// the number after "Invoice" on a page turned by 2.5 degrees (left out while read as it lay).
TEST(Describe, PagesKeepTheirHeadings) {
  const std::pair<const char*, const char*> cases[] = {
      {"heading-invoice.png", "ACME INDUSTRIAL SUPPLY Invoice No"},
      {"banner-title.png", "QUARTERLY REPORT Northwind Traders second"},
      {"fax-100dpi.png", "Northwind Legal Acme Industrial"},  // the speckled FAX is not sure enough
      {"turned-invoice-300dpi.png", "BLUE RIVER FREIGHT Invoice 7702 Due"},
  };
  for (auto [file, words] : cases) {
    const uint64_t n = std::ranges::count(std::string_view(words), ' ') + 1;
    EXPECT_EQ(describe(fixtures / file, ContentMode::Text, n), words) << file;
  }
}

// Worker threads describe different files at once, each with its own engines.
TEST(Describe, ManyThreadsAtOnce) {
  TempDir d;
  const int n = 8;
  std::vector<fs::path> images, pdfs;
  // Every copy has its own path, so no result can come from the cache entry of another file.
  for (int i = 0; i < n; ++i) {
    images.push_back(d / fmt::format("r{}.png", i));
    pdfs.push_back(d / fmt::format("s{}.pdf", i));
    fs::copy_file(fixtures / "receipt.png", images.back());
    write_file(pdfs.back(), make_pdf({text_page}));
  }
  // The vectors get their full size before the threads start. Each worker writes only its own
  // indices, so no lock is needed; growing a vector inside a worker would break this.
  std::vector<std::optional<std::string>> text(n), labels(n), pdf(n);
  std::vector<std::thread> workers;
  for (int t = 0; t < 3; ++t)
    workers.emplace_back([&, t] {
      // Steps of 3 share out the files without overlap: worker 0 takes 0, 3 and 6, worker 1 takes
      // 1, 4 and 7, worker 2 takes 2 and 5.
      for (int i = t; i < n; i += 3) {
        text[i] = describe(images[i], ContentMode::Text, 2);
        labels[i] = describe(images[i], ContentMode::Labels, 2);
        pdf[i] = describe(pdfs[i], ContentMode::Text, 1);
      }
    });
  for (auto& w : workers) w.join();
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(text[i], "ACME MARKET") << i;
    EXPECT_EQ(labels[i], std::nullopt) << i;
    EXPECT_EQ(pdf[i], "Invoice") << i;
  }
}

TEST(Describe, ImagesThatCannotBeRead) {
  TempDir d;
  std::string jpeg = testing::read_file(fixtures / "receipt-sideways.jpg");
  write_file(d / "cut.jpg", jpeg.substr(0, jpeg.size() / 2));
  write_file(d / "text.jpg", "ACME MARKET is not an image\n");
  write_file(d / "empty.png", "");
  // A PNG header that claims 20000 x 20000 pixels and has no pixel data.
  std::string huge("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x4e\x20\0\0\x4e\x20\x08\x00\0\0\0", 29);
  // The header's 29 bytes are 8 of signature, 4 of length, 4 of chunk type and 13 of IHDR data.
  // Its NUL bytes make the explicit length necessary, and 0x4e20 is 20000.
  write_file(d / "huge.png", huge + std::string(100, '\0'));
  for (const char* f : {"cut.jpg", "text.jpg", "empty.png", "huge.png"})
    for (ContentMode m : {ContentMode::Text, ContentMode::Labels})
      EXPECT_EQ(describe(d / f, m, 5), std::nullopt) << f;
}

}  // namespace
}  // namespace vorl::content
