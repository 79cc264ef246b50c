#include "viewer/formats/msofficeformats.h"

#include "platform/registry.h"
#include "settings/strutils.h"
#include "viewer/converters/textconverter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <thread>
#include <vector>

namespace tessaro {

using platform::RegRoot;

// What one conversion shares with the converter's thread. The converter's
// callbacks carry no context: the thread that calls into the library finds its
// conversion here. Shared, so that a call that never comes back still has it.
struct TConversion {
    std::mutex Lock;
    std::condition_variable Ended;
    bool Finished = false;
    int Result = 0;
    std::atomic<bool> Stop{false};
    std::vector<char> TransferBuffer = std::vector<char>(TC_TRANSFER_BUFFER, 0);
    QByteArray Stream; // RTF received (import) or to hand out (export)
    qint64 StreamPosition = 0;
    quint32 ForeignSize = 0;
    quint32 ReceivedBytes = 0;
};

namespace {

const QString kImportRoot =
    QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\Text Converters\\Import");
const QString kExportRoot =
    QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\Text Converters\\Export");

std::atomic<int> gCheckLimitMs{kDefaultConverterCheckLimitMs};
std::atomic<int> gConversionLimitMs{kDefaultConverterTimeLimitMs};
std::atomic<quintptr> gOwnerWindow{0};
std::mutex gModuleLock;
QByteArray gModuleName;

thread_local TConversion* tCurrentConverter = nullptr;

// How long a converter that was asked to stop may take to come back before
// the program gives up on it.
constexpr int kStopGraceMs = 3000;

extern "C" int32_t ImportOutput(int32_t count, int32_t) {
    TConversion* c = tCurrentConverter;
    if (!c || c->Stop)
        return TC_ABORTED;
    if (count > 0) {
        const int n = qMin<int>(count, TC_TRANSFER_CHUNK);
        c->Stream.append(c->TransferBuffer.data(), n);
        c->ReceivedBytes += quint32(n);
    }
    if (c->ForeignSize != 0)
        ReportFormatsProgress(
            int(qMin<quint64>(100, quint64(c->ReceivedBytes) * 100 / c->ForeignSize)));
    return 0;
}

extern "C" int32_t ExportInput(int32_t, int32_t) {
    TConversion* c = tCurrentConverter;
    if (!c || c->Stop)
        return TC_ABORTED;
    int n = 0;
    if (c->StreamPosition < c->Stream.size()) {
        n = int(qMin<qint64>(TC_TRANSFER_CHUNK, c->Stream.size() - c->StreamPosition));
        std::memcpy(c->TransferBuffer.data(), c->Stream.constData() + c->StreamPosition, size_t(n));
        c->StreamPosition += n;
    }
    if (!c->Stream.isEmpty())
        ReportFormatsProgress(int(c->StreamPosition * 100 / c->Stream.size()));
    return n;
}

QString regString(const platform::Registry& registry, const QString& key, const char* name) {
    const auto value = registry.value(RegRoot::LocalMachine, key, QString::fromLatin1(name));
    return value && value->type == platform::RegType::String ? value->string : QString();
}

bool containsName(const QStringList& names, const QString& name) {
    return names.contains(name, Qt::CaseInsensitive);
}

// The items of a comma-separated list of double-quoted texts.
QStringList quotedItems(const QString& text) {
    QStringList out;
    for (QString item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        item = item.trimmed();
        if (item.size() >= 2 && item.startsWith(QLatin1Char('"')) &&
            item.endsWith(QLatin1Char('"')))
            item = item.mid(1, item.size() - 2);
        if (!item.isEmpty())
            out << item;
    }
    return out;
}

template <class T> std::unique_ptr<TBasicMSOfficeFormat> make(const QString& family) {
    return std::make_unique<T>(family);
}

struct TFamilyRow {
    std::unique_ptr<TBasicMSOfficeFormat> (*Make)(const QString&);
    QStringList Imports;
    QStringList Exports;
};

const std::vector<TFamilyRow>& familyRows() {
    static const std::vector<TFamilyRow> rows{
        {make<TMSWord97Format>, {"MSWord8"}, {}},
        {make<TMSWriteFormat>, {"MSWinWrite", "MSWinWrite.wpc"}, {"MSWinWrite30"}},
        {make<TMSExcelFormat>, {"MSBiff"}, {}},
        {make<TMSWinWord6Format>, {"MSWord6", "MSWord6.wpc"}, {}},
        {make<TMSDOSWordFormat>, {"MSWordDOS"}, {"MSWordDOS"}},
        {make<TMSDOSWord6Format>, {"MSWordDOS6"}, {"MSWordDOS6"}},
        {make<TMSMacWordFormat>, {"MSWordMac"}, {"MSWordMac4", "MSWordMac5", "MSWordMac51"}},
        {make<TMSWinWord2Format>, {"MSWordWin2"}, {"MSWordWin2"}},
        {make<TMSWinWorks3Format>, {"MSWorksWin3"}, {"MSWorksWin3"}},
        {make<TMSWinWorks4Format>, {"MSWorksWin4"}, {"MSWorksWin4"}},
        {make<TMSDOSWordPerfectFormat>, {"WrdPrfctDOS"}, {"WrdPrfctDOS50", "WrdPrfctDOS51"}},
        {make<TMSWinWordPerfect6Format>, {"WordPerfect6x"}, {}},
        {make<TLotus123Format>, {"Lotus123"}, {}},
        {make<TMSWordJ6Format>, {"MSWordJ6"}, {}},
    };
    return rows;
}

// The folder separator of this system is as harmless as the backslash.
bool safeName(const QString& fileName) {
    return IsSafeText(QString(fileName).replace(QLatin1Char('/'), QLatin1Char('\\')));
}

QByteArray moduleName() {
    std::lock_guard<std::mutex> guard(gModuleLock);
    return gModuleName;
}

} // namespace

void SetConverterTimeLimits(int checkMs, int conversionMs) {
    gCheckLimitMs = qMax(1, checkMs);
    gConversionLimitMs = qMax(1, conversionMs);
}

void SetConverterOwnerWindow(quintptr window) {
    gOwnerWindow = window;
}

void SetConverterModuleName(const QString& path) {
    std::lock_guard<std::mutex> guard(gModuleLock);
    gModuleName = path.toUpper().toUtf8();
}

// ---- the member ----------------------------------------------------------------------

TBasicMSOfficeFormat::TBasicMSOfficeFormat(QString family) : FFamily(std::move(family)) {
    Kind = fkFormattedText;
    FWarnOnConversion = true;
}

TBasicMSOfficeFormat::~TBasicMSOfficeFormat() {
    // A library whose call never came back keeps running code: it stays loaded.
    if (FStuck)
        (void)FLoaded.Handle.release();
}

void TBasicMSOfficeFormat::ReadConverterKey(const platform::Registry& registry,
                                            const QString& importKey, const QString& exportKeys) {
    Extensions =
        regString(registry, importKey, "Extensions").replace(QLatin1Char(' '), QLatin1Char(','));
    Extensions = Extensions.toLower();
    Description = regString(registry, importKey, "Name");
    ConverterPath = regString(registry, importKey, "Path");
    FCanSave = !exportKeys.trimmed().isEmpty();
    ExportVariants.clear();
    if (!FCanSave)
        return;
    for (const QString& key : quotedItems(exportKeys))
        ExportVariants.append(
            TMSExportVariants{regString(registry, key, "Name"), regString(registry, key, "Path")});
}

bool TBasicMSOfficeFormat::LoadConverter(const QString& path) const {
    if (FLoaded.Handle && FLoaded.Handle->isLoaded() &&
        FLoaded.Path.compare(path, Qt::CaseInsensitive) == 0)
        return true;
    FLoaded.Initialized = false;
    UnloadConverter();
    if (path.isEmpty())
        return false;
    auto library = std::make_unique<QLibrary>(path);
    // A converter that never returns keeps running on its abandoned thread
    // until the program ends; its code must stay mapped even after the last
    // handle lets go, or the process dies at exit when that thread wakes up.
    library->setLoadHints(QLibrary::PreventUnloadHint);
    if (!library->load()) {
        FLoaded.Path.clear();
        return false;
    }
    FLoaded.Handle = std::move(library);
    FLoaded.Path = path;
    return true;
}

bool TBasicMSOfficeFormat::CallConverter(const std::function<int()>& call, int limitMs, int& result,
                                         const std::shared_ptr<TConversion>& conversion) const {
    std::shared_ptr<TConversion> c = conversion ? conversion : std::make_shared<TConversion>();
    std::thread worker([c, call] {
        tCurrentConverter = c.get();
        const int r = call();
        tCurrentConverter = nullptr;
        {
            std::lock_guard<std::mutex> guard(c->Lock);
            c->Result = r;
            c->Finished = true;
        }
        c->Ended.notify_all();
    });
    QElapsedTimer clock;
    clock.start();
    qint64 stoppedAt = -1;
    std::unique_lock<std::mutex> lock(c->Lock);
    while (!c->Finished) {
        if (stoppedAt < 0 && (clock.elapsed() >= limitMs || LoadAbandoned())) {
            // The converter sees this at its next report and gives up.
            c->Stop = true;
            stoppedAt = clock.elapsed();
        }
        if (stoppedAt >= 0 && clock.elapsed() - stoppedAt >= kStopGraceMs)
            break;
        c->Ended.wait_for(lock, std::chrono::milliseconds(50));
    }
    const bool finished = c->Finished;
    lock.unlock();
    if (finished) {
        worker.join();
    } else {
        worker.detach();
        FStuck = true;
    }
    result = c->Result;
    return finished && stoppedAt < 0;
}

bool TBasicMSOfficeFormat::InitializeConverter() const {
    if (FLoaded.Initialized)
        return true;
    auto init = reinterpret_cast<TcInitConverter>(FLoaded.Handle->resolve("InitConverter32"));
    if (!init)
        return false;
    const quintptr owner = gOwnerWindow;
    const QByteArray module = moduleName();
    int result = 0;
    if (!CallConverter([init, owner, module] { return int(init(owner, module.constData())); },
                       gCheckLimitMs, result, nullptr))
        return false;
    FLoaded.Initialized = result != 0;
    return FLoaded.Initialized;
}

void TBasicMSOfficeFormat::UnloadConverter() const {
    if (FLoaded.Handle && !FStuck)
        FLoaded.Handle->unload();
    if (FStuck)
        (void)FLoaded.Handle.release();
    FLoaded.Handle.reset();
    FLoaded.Path.clear();
    FLoaded.Initialized = false;
}

bool TBasicMSOfficeFormat::ConverterWorks() const {
    std::lock_guard<std::mutex> busy(FBusy);
    if (!LoadConverter(ConverterPath))
        return false;
    const bool ok = InitializeConverter();
    UnloadConverter();
    return ok;
}

bool TBasicMSOfficeFormat::NeedsSafeCopy(const QString& fileName) const {
    return MatchesExtensionList(FileExtension(fileName), Extensions) && !safeName(fileName);
}

bool TBasicMSOfficeFormat::CanLoad(const QString& fileName) const {
    if (!MatchesExtensionList(FileExtension(fileName), Extensions))
        return false;
    if (FStuck)
        return false;
    if (!safeName(fileName))
        return true;
    // A conversion of this family is running on the loader's thread: the
    // extension decides now, and the load checks the format itself.
    std::unique_lock<std::mutex> busy(FBusy, std::try_to_lock);
    if (!busy.owns_lock())
        return true;
    if (!LoadConverter(ConverterPath))
        return false;
    struct Unload {
        const TBasicMSOfficeFormat* f;
        ~Unload() { f->UnloadConverter(); }
    } unload{this};
    if (!InitializeConverter())
        throw EQRNFormatError::forFile("MS Office converter %1 initialization failed",
                                       ConverterPath);
    auto check = reinterpret_cast<TcIsFormatCorrect>(FLoaded.Handle->resolve("IsFormatCorrect32"));
    if (!check)
        return false;
    // The name as it is: file names here are case-sensitive.
    const QByteArray file = fileName.toUtf8();
    const QByteArray family = FFamily.toUtf8();
    int result = 0;
    return CallConverter(
               [check, file, family] { return int(check(file.constData(), family.constData())); },
               gCheckLimitMs, result, nullptr) &&
           result != 0;
}

void TBasicMSOfficeFormat::LoadAsFormattedText(const QString& fileName, TRichTextView& view,
                                               QString& info) {
    // A call that never came back: this converter imports nothing more.
    if (FStuck)
        throw EQRNFormatError::forFile("Error import using MS Office converter %1", ConverterPath);
    std::lock_guard<std::mutex> busy(FBusy);
    struct Done {
        const TBasicMSOfficeFormat* f;
        ~Done() {
            f->UnloadConverter();
            ReportFormatsProgress(100);
        }
    } done{this};
    if (!LoadConverter(ConverterPath))
        throw EQRNFormatError::forFile("Error loading MS Office converter %1", ConverterPath);
    if (!InitializeConverter())
        throw EQRNFormatError::forFile("Error initialization of MS Office converter %1",
                                       ConverterPath);
    auto check = reinterpret_cast<TcIsFormatCorrect>(FLoaded.Handle->resolve("IsFormatCorrect32"));
    auto import = reinterpret_cast<TcForeignToRtf>(FLoaded.Handle->resolve("ForeignToRtf32"));
    const QByteArray file = fileName.toUtf8();
    const QByteArray family = FFamily.toUtf8();
    int result = 0;
    if (!check)
        return;
    if (!CallConverter(
            [check, file, family] { return int(check(file.constData(), family.constData())); },
            gCheckLimitMs, result, nullptr))
        throw EQRNFormatError::forFile("Error import using MS Office converter %1", ConverterPath);
    // Not in this converter's format: nothing is shown, and nothing is wrong.
    if (result == 0 || !import)
        return;
    auto c = std::make_shared<TConversion>();
    const QFileInfo foreign(fileName);
    c->ForeignSize = foreign.isFile() ? quint32(foreign.size()) : 0xFFFFFFFFu;
    c->Stream.reserve(0x80000);
    char* buffer = c->TransferBuffer.data();
    const bool ended = CallConverter(
        [import, file, buffer] {
            return int(import(file.constData(), nullptr, buffer, "", "", ImportOutput));
        },
        gConversionLimitMs, result, c);
    if (!ended || result != 0) {
        if (LoadAbandoned())
            throw EQRNFormatError(QStringLiteral("Abandoned"));
        throw EQRNFormatError::forFile("Error import using MS Office converter %1", ConverterPath);
    }
    view.LoadRtf(c->Stream, fileName);
    info = Description;
}

bool TBasicMSOfficeFormat::SaveFormattedText(const QString& fileName, TRichTextView& view) {
    try {
        if (ExportVariants.isEmpty() || FStuck)
            return false;
        int chosen = 0;
        if (ExportVariants.size() >= 2 && ChooseExportVariant) {
            QStringList names;
            for (const TMSExportVariants& v : ExportVariants)
                names << v.Name;
            chosen = ChooseExportVariant(names);
            if (chosen < 0 || chosen >= ExportVariants.size())
                return false;
        }
        std::unique_lock<std::mutex> busy(FBusy, std::try_to_lock);
        if (!busy.owns_lock())
            return false;
        struct Done {
            const TBasicMSOfficeFormat* f;
            ~Done() {
                ReportFormatsProgress(100);
                f->UnloadConverter();
            }
        } done{this};
        if (!LoadConverter(ExportVariants.at(chosen).Path))
            throw EQRNFormatError::forFile("Error loading MS Office converter %1", ConverterPath);
        if (!InitializeConverter())
            throw EQRNFormatError::forFile("Error initialization of MS Office converter %1",
                                           ConverterPath);
        auto exportTo = reinterpret_cast<TcRtfToForeign>(FLoaded.Handle->resolve("RtfToForeign32"));
        if (!exportTo)
            return false;
        auto c = std::make_shared<TConversion>();
        c->Stream = view.Rtf();
        const QByteArray file = fileName.toUtf8();
        char* buffer = c->TransferBuffer.data();
        int result = 0;
        const bool ended = CallConverter(
            [exportTo, file, buffer] {
                return int(exportTo(file.constData(), nullptr, buffer, "", ExportInput));
            },
            gConversionLimitMs, result, c);
        if (!ended || result != 0)
            throw EQRNFormatError::forFile("Error import using MS Office converter %1",
                                           ConverterPath);
        return true;
    } catch (const std::exception& e) {
        qWarning("Exception: %s", e.what());
        return false;
    }
}

// ---- discovery -----------------------------------------------------------------------

void DiscoverConverters(TQRNFormatsList& formats, const platform::Registry& registry,
                        const std::function<void(const QString&)>& log, const QString& baseFolder) {
    formats.RemoveIf([](const TBasicFileFormat& f) {
        return dynamic_cast<const TBasicMSOfficeFormat*>(&f) != nullptr;
    });
    auto say = [&](const QString& text) {
        if (log)
            log(text);
    };
    const QStringList imports = registry.subKeyNames(RegRoot::LocalMachine, kImportRoot);
    const QStringList exports = registry.subKeyNames(RegRoot::LocalMachine, kExportRoot);
    // Before the catch-all, which stays last.
    int at = formats.Count();
    if (at > 0 && formats.Items(at - 1)->Extensions == QLatin1String("*"))
        --at;
    for (const TFamilyRow& row : familyRows()) {
        QString importKey;
        for (const QString& key : row.Imports)
            if (containsName(imports, key)) {
                importKey = key;
                break;
            }
        if (importKey.isEmpty())
            continue;
        QStringList exportKeys;
        for (const QString& key : row.Exports)
            if (containsName(exports, key))
                exportKeys << QStringLiteral("\"%1\\%2\"").arg(kExportRoot, key);
        std::unique_ptr<TBasicMSOfficeFormat> member = row.Make(importKey);
        member->ReadConverterKey(registry, kImportRoot + QLatin1Char('\\') + importKey,
                                 exportKeys.join(QLatin1Char(',')));
        auto absolute = [&](QString& path) {
            if (!path.isEmpty() && QFileInfo(path).isRelative() && !baseFolder.isEmpty())
                path = QDir::cleanPath(QDir(baseFolder).filePath(path));
        };
        absolute(member->ConverterPath);
        for (TMSExportVariants& variant : member->ExportVariants)
            absolute(variant.Path);
        // Only a converter that can work is offered.
        QLibrary library(member->ConverterPath);
        if (member->ConverterPath.isEmpty() || !library.load()) {
            say(QStringLiteral("Text converter %1 skipped: %2")
                    .arg(importKey, member->ConverterPath.isEmpty() ? QStringLiteral("no Path")
                                                                    : library.errorString()));
            continue;
        }
        const bool complete = library.resolve("IsFormatCorrect32") &&
                              library.resolve("ForeignToRtf32") &&
                              library.resolve("InitConverter32");
        library.unload();
        if (!complete) {
            say(QStringLiteral("Text converter %1 skipped: %2 lacks an entry point")
                    .arg(importKey, member->ConverterPath));
            continue;
        }
        const bool ready = member->ConverterWorks();
        if (!ready) {
            say(QStringLiteral("Text converter %1 skipped: %2 did not initialise")
                    .arg(importKey, member->ConverterPath));
            continue;
        }
        say(QStringLiteral("Text converter %1: %2 (%3)")
                .arg(importKey, member->ConverterPath, member->Extensions));
        formats.Insert(at++, std::move(member));
    }
}

} // namespace tessaro
