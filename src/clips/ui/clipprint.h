#pragma once
// Printing a clip: text and rich text flow over as many pages as they need,
// pictures and metafiles are scaled to fit one page keeping their proportions,
// and a file list prints as its paths.

#include <QString>

class QPrinter;

namespace tessaro {

class RichTextConverter;
class TClip;

// False with `error` set when the clip's data cannot be read or the printer
// cannot be started; nothing is printed then.
bool PrintClip(TClip& clip, RichTextConverter& rich, QPrinter& printer, QString* error);

} // namespace tessaro
