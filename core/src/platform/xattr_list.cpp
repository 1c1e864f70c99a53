/*
 * Reports extended attributes on a path; a failed query counts as having some.
 */
#include <sys/xattr.h>

#include "platform/fs.h"

namespace vorl::platform {

bool has_xattrs(const fs::path& p) { return ::listxattr(p.c_str(), nullptr, 0) != 0; }

}  // namespace vorl::platform
