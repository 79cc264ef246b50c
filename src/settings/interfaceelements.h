#pragma once
// The background colour and font of each kind of list or view in the frames,
// kept under "Make-up" with one subkey per element.

#include "settings/exregistry.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessaro {

// Positions of the elements; every user finds an element by these or by name.
enum TInterfaceElementIndex {
    ieClipNorm = 0,
    ieClipSel,
    ieClipSep,
    ieClipbrdCell,
    ieTreeNorm,
    ieTreeSel,
    ieBrFiles,
    ieTextView,
    ieTextViewSel,
    ieCount
};

// A stored colour for drawing: RGB stored as 0x00BBGGRR, or a system-colour
// code (0x80000000 + index) that names the matching role of `palette`.
QColor ColorFromStored(quint32 stored, const QPalette& palette);
// The font record as a font to draw with (pixels per inch and character set
// have no meaning here).
QFont FontFromData(const TFontData& data);

class TInterfaceElement {
public:
    static constexpr quint8 HasFont = 1;
    static constexpr quint8 HasColor = 2;

    TInterfaceElement(const QString& name, quint8 flags, const QString& description,
                      int descriptionString);

    QString Name;
    QString Description;
    quint8 Flags = 0;
    quint32 Color = 0; // the stored colour: RGB, or a system-colour code
    // Present exactly when Flags has HasFont.
    std::optional<TFontData> Font;
    int DescriptionString = 0; // language string of the description; 0 = none
};

class TInterfaceElements {
public:
    // The nine elements in their fixed order.
    TInterfaceElements();

    int Count() const { return int(m_items.size()); }
    TInterfaceElement& operator[](int index) { return *m_items.at(index); }
    const TInterfaceElement& operator[](int index) const { return *m_items.at(index); }
    // Without regard to case; null when there is none.
    TInterfaceElement* ElementByName(const QString& name) const;

    // Copies the font when the target has one and the colour when it has one.
    static void CopyElement(TInterfaceElement& target, const TInterfaceElement& source);
    // Descriptions from the language table, for the elements that have a string.
    void LocalizeElements(const std::function<QString(int)>& getString);

    // `makeUpKey` is the absolute path of "Make-up". An element key without
    // "BgColor" (or with a damaged "Font") throws ERegistryException.
    void Load(TExRegistry& reg, const QString& makeUpKey);
    // Replaces the whole key.
    void Save(TExRegistry& reg, const QString& makeUpKey) const;

private:
    std::vector<std::unique_ptr<TInterfaceElement>> m_items;
};

} // namespace tessaro
