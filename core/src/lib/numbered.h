// Numbered names: "name N.ext" beside a file and "name N" beside a folder (or a file without an
// extension; "notes." has none, so it becomes "notes 2"). Auto-fix gives them to targets that are
// taken; a batch, its rollback and undo give them to a file whose name another file holds. One rule
// for all, so that undo recognises the names the others make.
#pragma once
#include <cstdint>
#include <filesystem>

#include "lib/pipeline.h"

namespace vorl {

namespace fs = std::filesystem;

fs::path numbered(const fs::path& p, uint64_t n, IsFolder folder);
// Whether `at` is a numbered name of `name` (of a file or of a folder) in the same folder.
bool is_numbered(const fs::path& at, const fs::path& name);

}  // namespace vorl
