// FILES given as "-": paths read from standard input, so that a whole `find` result is one batch.
#pragma once
#include <filesystem>
#include <string_view>
#include <vector>

namespace vorl::cli {

// One path per line, or per NUL when the input holds a NUL (find -print0); empty entries are
// dropped and nothing else is changed, so names with blanks or a carriage return stay whole.
std::vector<std::filesystem::path> split_file_list(std::string_view bytes);

// The FILES with each "-" replaced by the paths on standard input (read once, at the first "-").
std::vector<std::filesystem::path> with_stdin_files(const std::vector<std::filesystem::path>& given);

}  // namespace vorl::cli
