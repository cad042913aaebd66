// Creates a new file under a name not yet taken in its directory: the
// template name itself, else the template with "~N" before its extension
// (notes.txt, notes~1.txt, notes~2.txt, ...). Used for temporary and salvage
// files, which must never replace an existing file.
#pragma once

#include <cstddef>

#include "foundation/file_system.h"

namespace tsl {

// `template_path` (null: "temp.tmp") is made absolute against the current
// directory; the new file gets the permission bits of `attribute_template`
// (null: the defaults). Returns the open file, and its absolute name in
// `output`, or 0 when the directory cannot be listed, no free number below
// 65534 is left, the name does not fit `output`, or the file cannot be made.
[[nodiscard]] FileHandle CreateUniqueFile(const char* template_path, char* output, std::size_t size,
                            const char* attribute_template);

}  // namespace tsl
