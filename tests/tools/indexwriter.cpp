// Changes collections in a loop and reports on stdout what it has finished, so
// that a test can kill it at any moment and compare the folders with the report.
//
//   indexwriter add FOLDER MAXCLIPS
//       Opens the clipboard history in FOLDER and adds text clips at the top,
//       numbered on from the top clip's number; prints "ready", then
//       "committed N" after each AddText returned.
//   indexwriter mixed FOLDER_A FOLDER_B FIRST_ID SEED
//       Opens two user collections and adds, deletes, reorders and moves clips
//       between them at random. Prints "ready A|B" with the loaded lists, then
//       per operation "next A|B" (the lists the operation is about to make)
//       before it and "state A|B" after it. A list is the clip numbers, top first.
//
// A clip numbered N holds clipText(N) (indexwriter.h).

#include "indexwriter.h"

#include "clips/clipgroup.h"
#include "platform/fake/fakeclipboard.h"

#include <QRandomGenerator>

#include <cstdio>
#include <cstdlib>

using namespace tessaro;
using crashtest::clipText;

namespace {

// The number of a clip written by clipText, or -1.
int clipNumber(TClip* clip) {
    if (!clip || clip->Kind != ctText)
        return -1;
    return crashtest::clipNumber(static_cast<TTextClip*>(clip)->GetText());
}

void say(const QByteArray& line) {
    // One write per line: a kill never leaves half a line followed by more.
    const QByteArray out = line + '\n';
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
}

[[noreturn]] void fail(const char* what) {
    say(QByteArray("error ") + what);
    std::exit(2);
}

std::unique_ptr<TClipGroup> open(TGroupType type, TClipServices& services, const char* folder) {
    auto group = TClipGroup::CreateNoFolder(type, services);
    if (!group->SetFolder(QString::fromLocal8Bit(folder)))
        fail("cannot create folder");
    group->EnsureLoaded(true);
    return group;
}

int runAdd(TClipServices& services, const char* folder, int maxClips) {
    auto group = open(gtClipboard, services, folder);
    group->MaxClips = quint16(maxClips);
    int next = 0;
    if (group->Count() > 0) {
        const int top = clipNumber(group->Clip(0));
        if (top < 0)
            fail("top clip unreadable");
        next = top + 1;
    }
    say("ready");
    for (;; ++next) {
        if (!group->AddText(0, clipText(next)))
            fail("AddText");
        say("committed " + QByteArray::number(next));
    }
}

using Model = QList<int>;

QByteArray format(const Model& a, const Model& b) {
    QByteArray out;
    for (const Model* list : {&a, &b}) {
        if (list == &b)
            out += '|';
        for (qsizetype i = 0; i < list->size(); ++i) {
            if (i > 0)
                out += ' ';
            out += QByteArray::number(list->at(i));
        }
    }
    return out;
}

Model modelOf(TClipGroup& group) {
    Model out;
    for (int i = 0; i < group.Count(); ++i) {
        const int n = clipNumber(group.Clip(i));
        if (n < 0)
            fail("clip unreadable");
        out << n;
    }
    return out;
}

void insertAt(Model& list, int index, int value) {
    if (index >= list.size())
        list.append(value);
    else
        list.insert(index, value);
}

int runMixed(TClipServices& services, const char* folderA, const char* folderB, int nextId,
             quint32 seed) {
    auto a = open(gtUser, services, folderA);
    auto b = open(gtUser, services, folderB);
    Model ma = modelOf(*a), mb = modelOf(*b);
    say("ready " + format(ma, mb));
    QRandomGenerator rng(seed);
    for (;;) {
        const bool onA = rng.bounded(2) == 0;
        TClipGroup& g = onA ? *a : *b;
        TClipGroup& other = onA ? *b : *a;
        Model& m = onA ? ma : mb;
        Model& mo = onA ? mb : ma;
        const int total = int(ma.size() + mb.size());
        // Keep the lists short: adds while few clips exist, deletes when many.
        int op = int(rng.bounded(4)); // 0 add, 1 delete, 2 reorder, 3 move across
        if (total < 6)
            op = 0;
        else if (total > 30)
            op = 1;
        if (op != 0 && m.isEmpty())
            op = 0;
        const int count = int(m.size());
        switch (op) {
        case 0: {
            const int index = int(rng.bounded(count + 2));
            const int id = nextId++;
            insertAt(m, index, id);
            say("next " + format(ma, mb));
            if (!g.AddText(index, clipText(id)))
                fail("AddText");
            break;
        }
        case 1: {
            const int index = int(rng.bounded(count));
            m.removeAt(index);
            say("next " + format(ma, mb));
            g.DeleteClip(index);
            break;
        }
        case 2: {
            const int from = int(rng.bounded(count));
            const int to = int(rng.bounded(count + 2));
            const int clamped = qMin(to, count - 1);
            if (clamped != from)
                m.move(from, clamped);
            say("next " + format(ma, mb));
            g.MoveClip(from, to);
            break;
        }
        case 3: {
            const int index = int(rng.bounded(count));
            const int target = int(rng.bounded(int(mo.size()) + 2));
            insertAt(mo, target, m.takeAt(index));
            say("next " + format(ma, mb));
            g.MoveClipTo(index, other, target);
            break;
        }
        }
        say("state " + format(ma, mb));
    }
}

} // namespace

int main(int argc, char** argv) {
    platform::FakeClipboard clipboard;
    TClipServices services;
    services.Clipboard = &clipboard;
    services.ShowWarning = [](int, const QString&) { fail("index write warning"); };
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "add" && argc == 4)
        return runAdd(services, argv[2], std::atoi(argv[3]));
    if (mode == "mixed" && argc == 6)
        return runMixed(services, argv[2], argv[3], std::atoi(argv[4]),
                        quint32(std::strtoul(argv[5], nullptr, 10)));
    std::fprintf(stderr, "usage: indexwriter add FOLDER MAXCLIPS\n"
                         "       indexwriter mixed FOLDER_A FOLDER_B FIRST_ID SEED\n");
    return 64;
}
