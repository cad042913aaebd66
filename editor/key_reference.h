// The key-map reference: a Markdown document listing every binding of the
// default key map with its key name, made from the same table the editor
// uses, so the documentation cannot drift from the code. docs/keys.md is
// this document; `make keys-doc` writes it again.
#pragma once

namespace tsl {

// Receives the document piece by piece; returning false stops the writing.
using TextSink = bool (*)(void* context, const char* text);

// Writes the whole document; false when the sink stopped it.
bool WriteKeyReference(TextSink sink, void* context);

}  // namespace tsl
