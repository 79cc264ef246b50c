#pragma once
// Every form of the program, made the way the language-file update wants them:
// in its design texts, without loading anything. The update writes the section
// of each; the list is also what the tests hold the language files against.

#include <QList>

#include <functional>

class QWidget;

namespace tessaro {

class TConfig;
class TLocalizator;

namespace platform {
class Registry;
}

struct TProgramFormsDeps {
    platform::Registry* Registry = nullptr; // required: the main window and the frames
    TConfig* Config = nullptr;              // the tips panel and the main window's parts
    TLocalizator* Lang = nullptr;
};

// Each factory makes one form; the caller owns (and deletes) it. The factories
// share the objects the frames need and must not outlive `deps`' targets.
QList<std::function<QWidget*()>> ProgramForms(const TProgramFormsDeps& deps);

} // namespace tessaro
