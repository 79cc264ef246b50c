#pragma once
// Word-processor and spreadsheet files read through text converters: shared
// libraries with the four-function converter interface (see
// viewer/converters/textconverter.h) that the machine registry store lists.
// One member of the format registry per converter family found there.
//
// A converter runs inside the program but never holds up the caller for good:
// every call into the library runs on a thread of its own while the caller
// waits with a time limit, and a load that the user abandoned (another clip
// selected) asks the converter to stop at its next progress report. A library
// that does not come back in time is never unloaded (its code still runs) and
// its family refuses further work until the program restarts.

#include "viewer/formats/qrnformats.h"

#include <QLibrary>
#include <QList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace tessaro {

namespace platform {
class Registry;
}

struct TMSExportVariants {
    QString Name;
    QString Path;
};

struct TLoadedConverter {
    std::unique_ptr<QLibrary> Handle;
    QString Path;
    bool Initialized = false;
};

class TBasicMSOfficeFormat : public TBasicFileFormat {
public:
    // `family` is the import key's name, e.g. "MSWord8".
    explicit TBasicMSOfficeFormat(QString family);
    ~TBasicMSOfficeFormat() override;

    QList<TMSExportVariants> ExportVariants;
    QString ConverterPath;
    const QString& Family() const { return FFamily; }

    // Reads Extensions, Name and Path of the import key and the export
    // variants of the quoted, comma-separated export key paths.
    void ReadConverterKey(const platform::Registry& registry, const QString& importKey,
                          const QString& exportKeys);

    bool CanLoad(const QString& fileName) const override;
    bool NeedsSafeCopy(const QString& fileName) const override;
    void LoadAsFormattedText(const QString& fileName, TRichTextView& view, QString& info) override;
    bool SaveFormattedText(const QString& fileName, TRichTextView& view) override;

    // Picks the export converter among two or more: the index, or -1 for
    // Cancel. Unassigned: the first.
    std::function<int(const QStringList& names)> ChooseExportVariant;

    // Loads, initialises and unloads the converter: whether it can work here.
    bool ConverterWorks() const;
    // Whether a call into the converter did not come back in time.
    bool Stuck() const { return FStuck; }

protected:
    bool LoadConverter(const QString& path) const;
    bool InitializeConverter() const;
    void UnloadConverter() const;
    // Runs `call` on a thread of its own, waiting at most `limitMs`; false when
    // it did not end in time or was abandoned (`result` is then meaningless).
    bool CallConverter(const std::function<int()>& call, int limitMs, int& result,
                       const std::shared_ptr<struct TConversion>& conversion) const;

private:
    QString FFamily;
    mutable TLoadedConverter FLoaded;
    mutable std::mutex FBusy;
    mutable std::atomic<bool> FStuck{false};
};

#define TESSARO_OFFICE_FORMAT(Class)                                                               \
    class Class final : public TBasicMSOfficeFormat {                                              \
    public:                                                                                        \
        using TBasicMSOfficeFormat::TBasicMSOfficeFormat;                                          \
    };
TESSARO_OFFICE_FORMAT(TMSWord97Format)
TESSARO_OFFICE_FORMAT(TMSWriteFormat)
TESSARO_OFFICE_FORMAT(TMSExcelFormat)
TESSARO_OFFICE_FORMAT(TMSWinWord6Format)
TESSARO_OFFICE_FORMAT(TMSDOSWordFormat)
TESSARO_OFFICE_FORMAT(TMSDOSWord6Format)
TESSARO_OFFICE_FORMAT(TMSMacWordFormat)
TESSARO_OFFICE_FORMAT(TMSWinWord2Format)
TESSARO_OFFICE_FORMAT(TMSWinWorks3Format)
TESSARO_OFFICE_FORMAT(TMSWinWorks4Format)
TESSARO_OFFICE_FORMAT(TMSDOSWordPerfectFormat)
TESSARO_OFFICE_FORMAT(TMSWinWordPerfect6Format)
TESSARO_OFFICE_FORMAT(TLotus123Format)
TESSARO_OFFICE_FORMAT(TMSWordJ6Format)
#undef TESSARO_OFFICE_FORMAT

// Adds one member per converter family whose import key the machine store
// lists and whose library loads, has the entry points and initialises; they go
// before the catch-all text format, replacing members of an earlier call. A
// family that is skipped says why through `log`.
// A relative library path is taken from `baseFolder` (the installation's
// prefix).
void DiscoverConverters(TQRNFormatsList& formats, const platform::Registry& registry,
                        const std::function<void(const QString&)>& log = {},
                        const QString& baseFolder = QString());

// Limits of a converter call: initialising and the format check, and a whole
// conversion. A call past its limit is abandoned.
constexpr int kDefaultConverterCheckLimitMs = 10 * 1000;
constexpr int kDefaultConverterTimeLimitMs = 120 * 1000;
void SetConverterTimeLimits(int checkMs, int conversionMs);
// The main window, handed to InitConverter32; 0 while there is none.
void SetConverterOwnerWindow(quintptr window);
// The executable path handed to InitConverter32 (upper-cased there).
void SetConverterModuleName(const QString& path);

} // namespace tessaro
