#include "settings/ui/dialogservices.h"

#ifdef TESSARO_HAVE_LOCALIZATION
#include "localization/localizator.h"
#endif

#include <QAbstractButton>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>

namespace tessaro {

namespace {

TDialogStringSource gSource = nullptr;
TConfig* gConfig = nullptr;
QPointer<QWidget> gWindow;

std::function<void(QWidget*)>& translator() {
    static std::function<void(QWidget*)> f;
    return f;
}

// The texts the dialogs show when the language table has none.
QString builtInString(int n) {
    switch (n) {
    case 16:
        return QStringLiteral("&Don't ask me again");
    case 17:
        return QStringLiteral("&Yes");
    case 18:
        return QStringLiteral("&No");
    case 21:
        return QStringLiteral("Cancel");
    case 24:
        return QStringLiteral(
            "You can switch this confirmation on again on the Confirmations page of "
            "the Preferences dialog.");
    case 25:
        return QStringLiteral("Information");
    case 36:
        return QStringLiteral("(no font)");
    case 61:
        return QStringLiteral("&Delete");
    case 62:
        return QStringLiteral("&Apply");
    case 77:
        return QStringLiteral("P&roperties");
    case 92:
        return QStringLiteral("&Default style");
    case 118:
        return QStringLiteral("bold");
    case 119:
        return QStringLiteral("italic");
    case 120:
        return QStringLiteral("strike-out");
    case 121:
        return QStringLiteral("underline");
    case 213:
        return QStringLiteral("None");
    case 247:
        return QStringLiteral("New submenu");
    default:
        return QString();
    }
}

} // namespace

void SetDialogStrings(TDialogStringSource source) {
    gSource = source;
}

QString DialogString(int n) {
#ifdef TESSARO_HAVE_LOCALIZATION
    const QString s = gSource ? gSource(n) : GetString(n);
#else
    const QString s = gSource ? gSource(n) : QString();
#endif
    return s.isEmpty() ? builtInString(n) : s;
}

QString FormatDialogText(const QString& format, const QVariantList& args) {
#ifdef TESSARO_HAVE_LOCALIZATION
    return FormatText(format, args);
#else
    // Without the language service only the plain directives are known.
    QString out = format;
    for (const QVariant& a : args) {
        const qsizetype at = out.indexOf(QRegularExpression(QStringLiteral("%[sdu]")));
        if (at < 0)
            break;
        out.replace(at, 2, a.toString());
    }
    return out;
#endif
}

void SetDialogConfig(TConfig* config) {
    gConfig = config;
}

TConfig* DialogConfig() {
    return gConfig;
}

void SetApplicationWindow(QWidget* window) {
    gWindow = window;
}

QWidget* ApplicationWindow() {
    return gWindow.data();
}

void SetFormTranslator(std::function<void(QWidget*)> translate) {
    translator() = std::move(translate);
}

void ResolveStringRef(QAbstractButton* button) {
    const QString text = button->text();
    if (!text.startsWith(QLatin1Char('%')))
        return;
    // The number stays with the button, as the form translation keeps it: the
    // language-file update still sees a numbered caption, and a language
    // switch finds the string again.
    const int n = text.mid(1).toInt();
    button->setProperty("tessaroStringRef", n);
    button->setText(DialogString(n));
}

void MarkRunTimeText(QWidget* control) {
    control->setProperty("tessaroRunTimeText", true);
}

void TranslateDialogForm(QWidget* form) {
    if (translator())
        translator()(form);
}

} // namespace tessaro
