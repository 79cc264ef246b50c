#pragma once
// Small builders the customization dialog's pages share: every control gets
// its object name (the language file's key) where it is made.

#include <QLabel>
#include <QString>

namespace tessaro::cstdialog {

template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A label named `name` that gives the focus to `buddy` for its Alt+letter.
inline QLabel* label(const char* name, const char* text, QWidget* buddy) {
    auto* l = named(new QLabel(QString::fromUtf8(text)), name);
    l->setBuddy(buddy);
    return l;
}

} // namespace tessaro::cstdialog
