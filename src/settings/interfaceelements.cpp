/*
 * Holds the nine interface elements, built from a fixed table in TInterfaceElementIndex order. It
 * turns their stored colour and font records into QColor and QFont. Elements are loaded and saved
 * as one registry subkey each under the make-up key. Each pass closes the current key first so
 * subkey paths resolve from the root. Load closes the key again before rethrowing a read failure.
 */
#include "settings/interfaceelements.h"

namespace tessaro {

namespace {

const QString kBgColor = QStringLiteral("BgColor");
const QString kFont = QStringLiteral("Font");

struct ElementDef {
    const char* name;
    quint8 flags;
    const char* description;
    int string;
};

constexpr quint8 kFontColor = TInterfaceElement::HasFont | TInterfaceElement::HasColor;
constexpr quint8 kColor = TInterfaceElement::HasColor;

// Entries follow TInterfaceElementIndex one for one. A string of 0 leaves the fixed description as
// it is.
const ElementDef kElements[ieCount] = {
    {"ClipNorm", kFontColor, "List of clips in active collection", 122},
    {"ClipSel", kFontColor, "Selected clip in the list", 123},
    {"ClipSep", kColor, "Clips separator line", 124},
    {"ClipbrdCell", kColor, "Clipboard cell of collection", 125},
    {"TreeNorm", kFontColor, "Collections tree", 126},
    {"TreeSel", kColor, "Active collection", 127},
    {"BrFiles", kFontColor, "FilesBrowser", 0},
    {"TextView", kFontColor, "ASCII text viewer", 128},
    {"TextViewSel", kColor, "ASCII text viewer selection", 129},
};

QString subkey(const QString& makeUpKey, const QString& name) {
    return makeUpKey + QLatin1Char('\\') + name;
}

} // namespace

QColor ColorFromStored(quint32 stored, const QPalette& palette) {
    // A top byte of 0x80 marks a system-colour code whose low byte picks a palette role. Any other
    // value is read as 0x00BBGGRR with the top byte ignored, so 0x000000FF gives red 255.
    if ((stored & 0xFF000000u) == 0x80000000u) {
        using R = QPalette::ColorRole;
        R role;
        // Only grey text switches to the Disabled group; every other role comes from the active
        // group.
        QPalette::ColorGroup group = QPalette::Active;
        switch (stored & 0xFF) {
        case 1: // background (desktop)
        case 5: // window
            role = R::Base;
            break;
        case 6:  // window frame
        case 16: // button shadow
            role = R::Dark;
            break;
        case 7: // menu text
        case 8: // window text
            role = R::Text;
            break;
        case 9:  // active caption text
        case 14: // highlight text
            role = R::HighlightedText;
            break;
        case 2:  // active caption
        case 13: // highlight
        case 26: // hot light
            role = R::Highlight;
            break;
        case 17: // grey text
            role = R::Text;
            group = QPalette::Disabled;
            break;
        case 18: // button text
            role = R::ButtonText;
            break;
        case 20: // button highlight
            role = R::Light;
            break;
        case 21: // 3-D dark shadow
            role = R::Shadow;
            break;
        case 22: // 3-D light
            role = R::Midlight;
            break;
        case 23: // tooltip text
            role = R::ToolTipText;
            break;
        case 24: // tooltip background
            role = R::ToolTipBase;
            break;
        default: // menus, scroll bars, button faces and the other faces
            role = R::Button;
            break;
        }
        return palette.color(group, role);
    }
    return QColor(int(stored & 0xFF), int((stored >> 8) & 0xFF), int((stored >> 16) & 0xFF));
}

QFont FontFromData(const TFontData& data) {
    QFont font(data.Name);
    // A size of 0 or less keeps the font's default point size.
    if (data.Size > 0)
        font.setPointSize(data.Size);
    font.setBold(data.Style & 1);
    font.setItalic(data.Style & 2);
    font.setUnderline(data.Style & 4);
    font.setStrikeOut(data.Style & 8);
    // Only a pitch of 2 forces fixed pitch; 0 and 1 leave the font's own pitch.
    if (data.Pitch == 2)
        font.setFixedPitch(true);
    return font;
}

TInterfaceElement::TInterfaceElement(const QString& name, quint8 flags, const QString& description,
                                     int descriptionString)
    : Name(name), Description(description), Flags(flags), DescriptionString(descriptionString) {
    // Creating Font only here is what ties its presence to HasFont.
    if (Flags & HasFont)
        Font = TFontData();
}

TInterfaceElements::TInterfaceElements() {
    for (const ElementDef& d : kElements)
        m_items.push_back(std::make_unique<TInterfaceElement>(
            QLatin1String(d.name), d.flags, QLatin1String(d.description), d.string));
}

TInterfaceElement* TInterfaceElements::ElementByName(const QString& name) const {
    for (const auto& e : m_items)
        if (e->Name.compare(name, Qt::CaseInsensitive) == 0)
            return e.get();
    return nullptr;
}

void TInterfaceElements::CopyElement(TInterfaceElement& target, const TInterfaceElement& source) {
    // A font is copied only when both elements have one, so a colour-only target never gains a
    // font.
    if (target.Font && source.Font)
        target.Font = source.Font;
    if (target.Flags & TInterfaceElement::HasColor)
        target.Color = source.Color;
}

void TInterfaceElements::LocalizeElements(const std::function<QString(int)>& getString) {
    for (const auto& e : m_items)
        if (e->DescriptionString > 0)
            e->Description = getString(e->DescriptionString);
}

void TInterfaceElements::Load(TExRegistry& reg, const QString& makeUpKey) {
    reg.CloseKey();
    for (const auto& e : m_items) {
        // An element whose subkey is missing keeps its current colour and font.
        if (!reg.OpenKeyReadOnly(subkey(makeUpKey, e->Name)))
            continue;
        try {
            e->Color = quint32(reg.ReadInteger(kBgColor));
            if (e->Font)
                reg.ReadFont(kFont, *e->Font);
        } catch (...) {
            reg.CloseKey();
            throw;
        }
        reg.CloseKey();
    }
}

void TInterfaceElements::Save(TExRegistry& reg, const QString& makeUpKey) const {
    reg.CloseKey();
    // The whole make-up key is removed first, so any subkey not written below disappears. The
    // result is not checked, so the loop still runs if the delete fails.
    reg.DeleteKey(makeUpKey);
    for (const auto& e : m_items) {
        // Creating each element's key also recreates the make-up key deleted above.
        if (!reg.OpenKey(subkey(makeUpKey, e->Name), true))
            throw ERegistryException(
                QStringLiteral("Failed to set data for '%1'").arg(kBgColor).toStdString());
        reg.WriteInteger(kBgColor, int(e->Color));
        if (e->Font)
            reg.WriteFont(kFont, *e->Font);
        reg.CloseKey();
    }
}

} // namespace tessaro
