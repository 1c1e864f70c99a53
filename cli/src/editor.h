// The user's editor ($VISUAL, else $EDITOR, else vi) on a file, and the plan edited in it until it
// is clean.
#pragma once
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/sidecars.h"

namespace vorl::cli {

// The editor's exit status, or -1 when it could not be started. It gets the terminal as its input
// and output even when vorl's own go to a pipe or a file; without one, vorl's standard input
// (unless it was read for FILES) and its standard error, never its standard output.
int run_editor(const std::filesystem::path& file, bool stdin_taken);

// Plans the selected files (the plan's lines) again with the names read from the text, one per
// file; nothing keeps that file as it is.
using CheckNames =
    std::function<GroupedPlan(const std::vector<Item>& lines, const std::vector<std::optional<std::string>>& names)>;

// Opens the plan's selected files in the editor and reopens it, with each problem written under its
// line, until the plan is clean. The error is the message of a cancel (an empty text, an editor
// that failed) or of a file that could not be written or read.
std::expected<GroupedPlan, std::string> edit_plan(const GroupedPlan& plan, const CheckNames& check, bool stdin_taken);

}  // namespace vorl::cli
