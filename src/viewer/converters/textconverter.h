#ifndef TESSARO_TEXTCONVERTER_H
#define TESSARO_TEXTCONVERTER_H
/*
 * The interface of a text converter library: a shared library that turns a
 * foreign word-processor or spreadsheet file into RTF (import) or RTF into a
 * foreign file (export). Tessaro finds converters in the machine registry store
 * under "SOFTWARE\Microsoft\Shared Tools\Text Converters\Import\<family>" (and
 * "...\Export\<family>"), values "Path", "Name" and "Extensions", loads the
 * library named by "Path" for one call at a time and unloads it afterwards.
 *
 * Plain C, the platform's C calling convention; strings are zero-terminated
 * UTF-8. Every entry point may be called from a thread other than the GUI
 * thread; a library must not rely on a Qt event loop of its own.
 *
 *   InitConverter32(owner, module): owner is the X11 window of the program's
 *       main window (0 when none), module the program's executable path in
 *       upper case. Non-zero: ready. A converter that can't work on this
 *       machine (a helper program missing) answers 0; it is then not offered.
 *   IsFormatCorrect32(file, family): non-zero when the file is in the format
 *       of the family (the registry key name the converter was found under,
 *       e.g. "MSWord8"), so that one library can serve several families.
 *   ForeignToRtf32(file, storage, buffer, class, subset, output): reads the
 *       file and hands its RTF out in pieces: at most TC_TRANSFER_CHUNK bytes
 *       are written into `buffer` (TC_TRANSFER_BUFFER bytes long), then
 *       output(count, percent) is called. A count of 0 only reports progress.
 *       A non-zero answer of `output` means the program no longer wants the
 *       result: the converter stops and returns TC_ABORTED. Returns 0 on
 *       success, a negative error otherwise. `storage` is always null.
 *   RtfToForeign32(file, storage, buffer, class, input): writes the file; each
 *       input(0, 0) call fills `buffer` with the next piece of RTF and answers
 *       its length, 0 at the end, negative when the program gives up.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TC_TRANSFER_BUFFER 4097
#define TC_TRANSFER_CHUNK 4096

/* Errors a converter returns (the values of the original interface). */
#define TC_OPEN_ERROR (-1)
#define TC_READ_ERROR (-2)
#define TC_WRITE_ERROR (-4)
#define TC_BAD_FORMAT (-5)
#define TC_NO_MEMORY (-8)
#define TC_ABORTED (-13)

typedef int32_t (*TcRtfCallback)(int32_t count, int32_t percent);

typedef int32_t (*TcInitConverter)(uintptr_t owner, const char* module);
typedef int16_t (*TcIsFormatCorrect)(const char* file, const char* family);
typedef int16_t (*TcForeignToRtf)(const char* file, void* storage, char* buffer,
                                  const char* className, const char* subset,
                                  TcRtfCallback output);
typedef int16_t (*TcRtfToForeign)(const char* file, void* storage, char* buffer,
                                  const char* className, TcRtfCallback input);

#ifdef TESSARO_TEXTCONVERTER_LIBRARY
#define TC_EXPORT __attribute__((visibility("default")))
TC_EXPORT int32_t InitConverter32(uintptr_t owner, const char* module);
TC_EXPORT int16_t IsFormatCorrect32(const char* file, const char* family);
TC_EXPORT int16_t ForeignToRtf32(const char* file, void* storage, char* buffer,
                                 const char* className, const char* subset,
                                 TcRtfCallback output);
TC_EXPORT int16_t RtfToForeign32(const char* file, void* storage, char* buffer,
                                 const char* className, TcRtfCallback input);
#endif

#ifdef __cplusplus
}
#endif

#endif
