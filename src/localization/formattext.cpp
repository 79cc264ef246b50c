// Delphi-style Format for texts that come from language files. The format is
// data the user may edit, so every malformed or unmatched directive is copied
// through instead of failing, and widths are bounded.
#include "localization/localizator.h"

#include <QLocale>

namespace tessaro {

namespace {

// A width or precision beyond this is a broken file, not a layout wish.
constexpr int kMaxWidth = 1024;

struct Directive {
    int index = -1; // explicit "%n:" argument index
    bool left = false;
    int width = -1;
    int precision = -1;
    QChar type;
};

// Parses the number at `pos` or a "*" taken from the arguments; false when broken.
bool readNumber(const QString& f, int& pos, int& out, const QVariantList& args, int& next) {
    if (pos < f.size() && f[pos] == QLatin1Char('*')) {
        ++pos;
        if (next >= args.size())
            return false;
        bool ok = false;
        out = args[next++].toInt(&ok);
        return ok;
    }
    const int start = pos;
    while (pos < f.size() && f[pos].isDigit() && pos - start < 9)
        ++pos;
    if (pos == start)
        return true;
    out = f.mid(start, pos - start).toInt();
    return true;
}

QString formatArg(const Directive& d, const QVariant& arg, bool& ok) {
    ok = true;
    const QLocale c = QLocale::c();
    const char type = d.type.toLower().toLatin1();
    switch (type) {
    case 's': {
        QString s = arg.toString();
        if (d.precision >= 0)
            s.truncate(d.precision);
        return s;
    }
    case 'd':
    case 'u':
    case 'x': {
        qlonglong v = arg.toLongLong(&ok);
        if (!ok)
            return {};
        QString digits;
        if (type == 'x')
            digits = QString::number(quint64(v), 16).toUpper();
        else if (type == 'u')
            digits = QString::number(quint64(quint32(v)));
        else
            digits = QString::number(v < 0 ? -quint64(v) : quint64(v));
        if (d.precision > digits.size())
            digits = QString(d.precision - digits.size(), QLatin1Char('0')) + digits;
        return type == 'd' && v < 0 ? QLatin1Char('-') + digits : digits;
    }
    case 'e':
    case 'f':
    case 'g':
    case 'n':
    case 'm': {
        const double v = arg.toDouble(&ok);
        if (!ok)
            return {};
        const QLocale user;
        switch (type) {
        case 'e':
            return c.toString(v, 'E', d.precision >= 0 ? d.precision : 15);
        case 'f':
            return c.toString(v, 'f', d.precision >= 0 ? d.precision : 2);
        case 'g':
            return c.toString(v, 'g', d.precision >= 0 ? d.precision : 15);
        default:
            return user.toString(v, 'f', d.precision >= 0 ? d.precision : 2);
        }
    }
    case 'p': {
        qulonglong v = arg.toULongLong(&ok);
        return ok ? QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper() : QString();
    }
    default:
        ok = false;
        return {};
    }
}

} // namespace

QString FormatText(const QString& f, const QVariantList& args) {
    QString out;
    out.reserve(f.size());
    int next = 0;
    int pos = 0;
    while (pos < f.size()) {
        const int percent = f.indexOf(QLatin1Char('%'), pos);
        if (percent < 0) {
            out += QStringView(f).mid(pos);
            break;
        }
        out += QStringView(f).mid(pos, percent - pos);
        pos = percent + 1;
        if (pos < f.size() && f[pos] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++pos;
            continue;
        }
        Directive d;
        bool ok = true;
        int number = -1;
        ok = readNumber(f, pos, number, args, next);
        if (ok && pos < f.size() && f[pos] == QLatin1Char(':')) {
            d.index = number;
            number = -1;
            ++pos;
            if (pos < f.size() && f[pos] == QLatin1Char('-')) {
                d.left = true;
                ++pos;
            }
            ok = readNumber(f, pos, number, args, next);
        } else if (ok && number == -1 && pos < f.size() && f[pos] == QLatin1Char('-')) {
            d.left = true;
            ++pos;
            ok = readNumber(f, pos, number, args, next);
        }
        d.width = number;
        if (ok && pos < f.size() && f[pos] == QLatin1Char('.')) {
            ++pos;
            d.precision = 0;
            ok = readNumber(f, pos, d.precision, args, next);
        }
        if (ok && pos < f.size())
            d.type = f[pos++];
        else
            ok = false;
        if (ok && d.index >= 0)
            next = d.index;
        QString text;
        if (ok && next < args.size() && d.width <= kMaxWidth && d.precision <= kMaxWidth)
            text = formatArg(d, args[next], ok);
        else
            ok = false;
        if (!ok) {
            // Copy the broken directive as it stands.
            out += QStringView(f).mid(percent, pos - percent);
            continue;
        }
        ++next;
        if (d.width > text.size()) {
            const QString pad(d.width - text.size(), QLatin1Char(' '));
            text = d.left ? text + pad : pad + text;
        }
        out += text;
    }
    return out;
}

} // namespace tessaro
