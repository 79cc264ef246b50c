// Reading RTF into a document, plain-text extraction (document and fast path) and
// writing, for a 1.26 MB document and a typical 5 KB clip.
#include "richtext/richtextconverter.h"

#include <QFile>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

using tessaro::RichTextConverter;

namespace {

// Builds the path from the TESSARO_FIXTURES directory; a file that cannot be opened gives an empty
// array rather than an error.
QByteArray load(const char* name) {
    QFile f(QStringLiteral(TESSARO_FIXTURES "/rtf/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

const QByteArray& longDoc() {
    // The file is read on the first call only; each later call, including those inside the timed
    // loops, returns the kept bytes.
    static const QByteArray data = load("lo-long-1mb.rtf");
    return data;
}

// lo-plain-paragraphs.rtf: 6 KB, LibreOffice's full header plus a few paragraphs.
const QByteArray& clip() {
    static const QByteArray data = load("lo-plain-paragraphs.rtf");
    return data;
}

// Throughput is the input size times the iterations, whatever the bench did with it: 100
// iterations over the 6 KB clip count 600 KB.
void setBytes(benchmark::State& state, const QByteArray& data) {
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
}

// The plain-text path straight from the RTF bytes, with no document built; the line count comes
// back through the pointer.
void BM_FastPlainText(benchmark::State& state, const QByteArray& (*data)()) {
    for (auto _ : state) {
        int lines = 0;
        benchmark::DoNotOptimize(RichTextConverter::plainTextOf(data(), &lines));
        benchmark::DoNotOptimize(lines);
    }
    setBytes(state, data());
}

void BM_LoadDocument(benchmark::State& state, const QByteArray& (*data)()) {
    for (auto _ : state) {
        RichTextConverter conv;
        conv.loadRtf(data());
        benchmark::DoNotOptimize(conv.document());
    }
    setBytes(state, data());
}

// Builds the whole document first, then asks it for text and line count, for comparison with the
// fast path.
void BM_LoadAndPlainText(benchmark::State& state, const QByteArray& (*data)()) {
    for (auto _ : state) {
        RichTextConverter conv;
        conv.loadRtf(data());
        benchmark::DoNotOptimize(conv.plainText());
        benchmark::DoNotOptimize(conv.lineCount());
    }
    setBytes(state, data());
}

void BM_Save(benchmark::State& state, const QByteArray& (*data)()) {
    // The document is loaded once outside the loop, so only writing is timed.
    RichTextConverter conv;
    conv.loadRtf(data());
    for (auto _ : state)
        benchmark::DoNotOptimize(conv.saveRtf());
    setBytes(state, data());
}

// Each iteration loads, writes, then parses its own output again; the byte figure still counts
// only the original input.
void BM_RoundTrip(benchmark::State& state, const QByteArray& (*data)()) {
    for (auto _ : state) {
        RichTextConverter conv;
        conv.loadRtf(data());
        RichTextConverter back;
        back.loadRtf(conv.saveRtf());
        benchmark::DoNotOptimize(back.lineCount());
    }
    setBytes(state, data());
}

} // namespace

// Each capture passes its data getter as the last argument and names the run after it.
BENCHMARK_CAPTURE(BM_FastPlainText, long1mb, longDoc)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FastPlainText, clip5kb, clip)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadDocument, long1mb, longDoc)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadDocument, clip5kb, clip)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadAndPlainText, long1mb, longDoc)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadAndPlainText, clip5kb, clip)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Save, long1mb, longDoc)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RoundTrip, long1mb, longDoc)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Set before the application is built, so the benches run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
