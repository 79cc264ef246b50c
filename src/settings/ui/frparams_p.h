#pragma once
// The named controls both halves of the Preferences dialog build its pages
// from; the object name is the control's key in the language file.

#include <QCheckBox>
#include <QLabel>
#include <QWidget>

namespace tessaro::params {

inline QCheckBox* checkBox(const char* name, const char* text, QWidget* parent) {
    auto* box = new QCheckBox(QLatin1String(text), parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

inline QLabel* label(const char* name, const char* text, QWidget* parent,
                     QWidget* buddy = nullptr) {
    auto* l = new QLabel(QLatin1String(text), parent);
    l->setObjectName(QLatin1String(name));
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

} // namespace tessaro::params
