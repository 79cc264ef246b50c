/*
 * Translates Qt forms from the current language file and collects their design texts for the
 * language-file update. entriesOf walks every named descendant of a form and builds one Entry per
 * translatable text: its key, the design text and a setter that writes a new text back.
 * TranslateForm looks each key up in the form's section and applies it by the entry's rule.
 * FormTextsOf hands the same keys and texts to the update, so reading and writing share one key
 * scheme. ReplaceStringRefs swaps captions of the form "%n" for language string n and keeps n in a
 * dynamic property for later switches.
 */
#include "localization/ui/formtranslation.h"

#include "localization/localizator.h"
#include "settings/exinifile.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace tessaro {

namespace {

// How a found value is applied: items take the key's value even when it is
// empty; other controls keep their text unless the value has something.
enum class Rule { Item, Other };

// Dynamic property holding the string number of a caption that was "%n" in the design.
const char* const kStringRef = "tessaroStringRef";

struct Entry {
    QString key;
    QString text;
    std::function<void(const QString&)> set;
    Rule rule;
};

// Qt's own children carry names starting with "qt_"; they get no keys.
bool isComponent(const QObject* o) {
    return !o->objectName().startsWith(QLatin1String("qt_"));
}

// A tab page's parent is the tab widget's internal QStackedWidget. indexOf confirms the widget
// really is one of its pages.
QTabWidget* tabsOfPage(const QWidget* w) {
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(const_cast<QWidget*>(w)) >= 0 ? tabs : nullptr;
}

bool isRadioGroup(const QObject* o) {
    // A group box counts only with at least one radio button as a direct child.
    return qobject_cast<const QGroupBox*>(o) &&
           !o->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly).isEmpty();
}

bool inRadioGroup(const QObject* o) {
    return qobject_cast<const QRadioButton*>(o) && o->parent() && isRadioGroup(o->parent());
}

// The text a component shows as its caption; false when it has none.
bool captionOf(QObject* o, QString* text, std::function<void(const QString&)>* set) {
    // The first matching kind decides, so a QGroupBox used as a tab page gives its title, not its
    // tab text.
    if (auto* a = qobject_cast<QAction*>(o)) {
        *text = a->text();
        *set = [a](const QString& v) { a->setText(v); };
    } else if (auto* m = qobject_cast<QMenu*>(o)) {
        *text = m->title();
        *set = [m](const QString& v) { m->setTitle(v); };
    } else if (auto* l = qobject_cast<QLabel*>(o)) {
        *text = l->text();
        *set = [l](const QString& v) { l->setText(v); };
    } else if (auto* b = qobject_cast<QAbstractButton*>(o)) {
        *text = b->text();
        *set = [b](const QString& v) { b->setText(v); };
    } else if (auto* g = qobject_cast<QGroupBox*>(o)) {
        *text = g->title();
        *set = [g](const QString& v) { g->setTitle(v); };
    } else if (auto* w = qobject_cast<QWidget*>(o); w && tabsOfPage(w)) {
        QTabWidget* tabs = tabsOfPage(w);
        *text = tabs->tabText(tabs->indexOf(w));
        *set = [tabs, w](const QString& v) { tabs->setTabText(tabs->indexOf(w), v); };
    } else {
        return false;
    }
    return true;
}

void addItems(QList<Entry>& out, const QString& name, const QString& kind, int count,
              const std::function<QString(int)>& get,
              const std::function<void(int, const QString&)>& set) {
    for (int i = 0; i < count; ++i) {
        // Keys run "name.kind.index", e.g. "cbMode.Item.2". Indices follow the control's current
        // order, so reordering items moves their translations.
        out.append({QStringLiteral("%1.%2.%3").arg(name, kind).arg(i), get(i),
                    [set, i](const QString& v) { set(i, v); }, Rule::Item});
    }
}

void treeItems(QTreeWidgetItem* item, QList<QTreeWidgetItem*>& out) {
    // Depth first, parent before children; the invisible root itself is not listed.
    for (int i = 0; i < item->childCount(); ++i) {
        out.append(item->child(i));
        treeItems(item->child(i), out);
    }
}

QList<Entry> entriesOf(QWidget* form) {
    QList<Entry> out;
    // Recursive, so nested children are included. Keys use only objectName, so two components with
    // one name share their keys.
    const QList<QObject*> all = form->findChildren<QObject*>();
    for (QObject* o : all) {
        const QString name = o->objectName();
        if (name.isEmpty() || !isComponent(o))
            continue;
        const QString caption = name + QLatin1String(".Caption");
        const QString hint = name + QLatin1String(".Hint");
        if (auto* a = qobject_cast<QAction*>(o)) {
            // Separators, also the action list's own ("----------").
            if (a->isSeparator() ||
                (!a->text().isEmpty() && a->text().count(QLatin1Char('-')) == a->text().size()))
                continue;
            out.append({caption, a->text(), [a](const QString& v) { a->setText(v); }, Rule::Item});
            // A hint comes from the status tip and is applied to the tooltip as well.
            out.append({hint, a->statusTip(),
                        [a](const QString& v) {
                            a->setStatusTip(v);
                            a->setToolTip(v);
                        },
                        Rule::Item});
        } else if (auto* m = qobject_cast<QMenu*>(o)) {
            QAction* a = m->menuAction();
            out.append({caption, m->title(),
                        [m](const QString& v) {
                            // An accessible name follows the title only while it equals it, so a
                            // name set on purpose stays.
                            if (!m->accessibleName().isEmpty() && m->accessibleName() == m->title())
                                m->setAccessibleName(v);
                            m->setTitle(v);
                        },
                        Rule::Item});
            out.append(
                {hint, a->statusTip(), [a](const QString& v) { a->setStatusTip(v); }, Rule::Item});
        } else if (auto* c = qobject_cast<QComboBox*>(o)) {
            addItems(
                out, name, QStringLiteral("Item"), c->count(),
                [c](int i) { return c->itemText(i); },
                [c](int i, const QString& v) { c->setItemText(i, v); });
        } else if (auto* lw = qobject_cast<QListWidget*>(o)) {
            addItems(
                out, name, QStringLiteral("Item"), lw->count(),
                [lw](int i) { return lw->item(i)->text(); },
                [lw](int i, const QString& v) { lw->item(i)->setText(v); });
        } else if (auto* tw = qobject_cast<QTreeWidget*>(o)) {
            // Without a header, the items' first column is translated as "Item" keys. With one,
            // the column headers are translated as "Column" keys.
            if (tw->isHeaderHidden()) {
                // The item list is taken once, when the entries are built; items added later have
                // no entry.
                auto items = std::make_shared<QList<QTreeWidgetItem*>>();
                treeItems(tw->invisibleRootItem(), *items);
                addItems(
                    out, name, QStringLiteral("Item"), int(items->size()),
                    [items](int i) { return items->at(i)->text(0); },
                    [items](int i, const QString& v) { items->at(i)->setText(0, v); });
            } else {
                QTreeWidgetItem* header = tw->headerItem();
                addItems(
                    out, name, QStringLiteral("Column"), tw->columnCount(),
                    [header](int i) { return header->text(i); },
                    [header](int i, const QString& v) { header->setText(i, v); });
            }
        } else if (auto* tb = qobject_cast<QTableWidget*>(o)) {
            addItems(
                out, name, QStringLiteral("Column"), tb->columnCount(),
                [tb](int i) {
                    // A missing header item reads as empty and is created when a text is set.
                    return tb->horizontalHeaderItem(i) ? tb->horizontalHeaderItem(i)->text()
                                                       : QString();
                },
                [tb](int i, const QString& v) {
                    if (!tb->horizontalHeaderItem(i))
                        tb->setHorizontalHeaderItem(i, new QTableWidgetItem);
                    tb->horizontalHeaderItem(i)->setText(v);
                });
        } else if (isRadioGroup(o)) {
            auto* g = static_cast<QGroupBox*>(o);
            // The group's hint is not collected here. Its buttons are keyed as
            // "name.RadioButton.i" in child order.
            out.append(
                {caption, g->title(), [g](const QString& v) { g->setTitle(v); }, Rule::Item});
            const QList<QRadioButton*> buttons =
                g->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
            addItems(
                out, name, QStringLiteral("RadioButton"), int(buttons.size()),
                [buttons](int i) { return buttons[i]->text(); },
                [buttons](int i, const QString& v) { buttons[i]->setText(v); });
        } else if (auto* w = qobject_cast<QWidget*>(o)) {
            // Their texts come through the group's "RadioButton" keys.
            if (inRadioGroup(o))
                continue;
            // The default action carries the text and is keyed itself.
            if (auto* t = qobject_cast<QToolButton*>(o); t && t->defaultAction())
                continue;
            QString text;
            std::function<void(const QString&)> set;
            // A text set while the program runs is no design text.
            if (!o->property("tessaroRunTimeText").toBool() && captionOf(o, &text, &set)) {
                // A caption that stands for a numbered string is that number,
                // not its text in the language now in use: the update never
                // writes such a caption into a form's section.
                if (const QVariant n = o->property(kStringRef); n.isValid())
                    text = QLatin1Char('%') + QString::number(n.toInt());
                // Rule::Other: an empty value in the file leaves the design text.
                out.append({caption, text, set, Rule::Other});
            }
            // A name read out from the hint or the caption follows it into
            // the language.
            if (set) {
                // Mnemonic ampersands are ignored. Example: caption "&Open", accessible name
                // "Open", new text "&Öffnen" gives the name "Öffnen".
                set = [w, set, caption = text](const QString& v) {
                    if (!w->accessibleName().isEmpty() &&
                        w->accessibleName() == QString(caption).remove(QLatin1Char('&')))
                        w->setAccessibleName(QString(v).remove(QLatin1Char('&')));
                    set(v);
                };
                // set is only filled when captionOf succeeded above, so out.last() is that caption
                // entry.
                out.last().set = set;
            }
            // Every named widget gets a hint entry, even without a caption. The status tip follows
            // only when it is already non-empty.
            out.append({hint, w->toolTip(),
                        [w](const QString& v) {
                            if (!w->accessibleName().isEmpty() &&
                                w->accessibleName() == w->toolTip())
                                w->setAccessibleName(v);
                            w->setToolTip(v);
                            if (!w->statusTip().isEmpty())
                                w->setStatusTip(v);
                        },
                        Rule::Other});
        }
    }
    return out;
}

// Undoes the update's "\n" to "#13" conversion.
QString fromFile(const QString& value) {
    return QString(value).replace(QLatin1String("#13"), QLatin1String("\n"));
}

} // namespace

EConvertError::EConvertError(const QString& text)
    : std::runtime_error(
          QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString()) {}

QString FormSectionName(const QWidget* form) {
    // The namespace is stripped, so "tessaro::TAboutForm" gives "TAboutForm". A class name
    // beginning with "Q" gives way to a non-empty objectName.
    QString name = QString::fromLatin1(form->metaObject()->className());
    name = name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
    if (name.startsWith(QLatin1Char('Q')) && !form->objectName().isEmpty())
        return form->objectName();
    return name;
}

void ReplaceStringRefs(QWidget* form) {
    const QList<QObject*> all = form->findChildren<QObject*>();
    for (QObject* o : all) {
        if (!isComponent(o))
            continue;
        QString text;
        std::function<void(const QString&)> set;
        if (!captionOf(o, &text, &set))
            continue;
        // The number is kept beside the replaced caption, so that a later
        // language switch finds the reference again.
        const QVariant kept = o->property(kStringRef);
        // Already replaced: the kept number is looked up again in the current language.
        if (kept.isValid() && !text.startsWith(QLatin1Char('%'))) {
            set(GetString(kept.toInt()));
            continue;
        }
        if (!text.startsWith(QLatin1Char('%')))
            continue;
        // Every caption starting with "%" must be a number: "%12" gives 12, while "%d files"
        // throws EConvertError.
        const QString number = text.mid(text.indexOf(QLatin1Char('%')) + 1);
        bool ok = false;
        const int n = number.toInt(&ok);
        if (!ok)
            throw EConvertError(number);
        o->setProperty(kStringRef, n);
        set(GetString(n));
    }
}

void TranslateForm(QWidget* form) {
    // A form made for the language-file update keeps its design texts: they
    // are what the update writes, whatever language is in use.
    if (LanguageUpdateMode())
        return;
    // Runs before the language check, so references are replaced even for -1, from the default
    // file's table.
    ReplaceStringRefs(form);
    const TLocalizator* loc = Localizator();
    // With -1 (no explicit choice) the design texts stay.
    if (!loc || loc->CurrentLanguage() == -1 || !loc->File())
        return;
    const TExIniFile& file = *loc->File();
    const QString section = FormSectionName(form);

    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (gui)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on every return from here on.
    struct CursorGuard {
        bool on;
        ~CursorGuard() {
            if (on)
                QGuiApplication::restoreOverrideCursor();
        }
    } guard{gui != nullptr};

    // Any Caption key, even an empty one, replaces the title, unless the form marks its title as
    // set while running.
    if (file.ValueExists(section, QStringLiteral("Caption")) &&
        !form->property("tessaroRunTimeText").toBool())
        form->setWindowTitle(fromFile(file.ReadString(section, QStringLiteral("Caption"))));
    const QList<Entry> entries = entriesOf(form);
    for (const Entry& e : entries) {
        const bool exists = file.ValueExists(section, e.key);
        const QString value = fromFile(file.ReadString(section, e.key));
        // Item entries are set whenever the key exists, even to an empty value, e.g.
        // "cbMode.Item.0=" clears that item. Other entries are set only when the value is
        // non-empty.
        if (e.rule == Rule::Item ? exists : !value.isEmpty())
            e.set(e.rule == Rule::Item && !exists ? e.text : value);
    }
}

TFormTexts FormTextsOf(const QWidget* form) {
    TFormTexts texts;
    auto* w = const_cast<QWidget*>(form);
    texts.Section = FormSectionName(form);
    // Same rule as TranslateForm, so a title set while running is not written.
    if (!form->property("tessaroRunTimeText").toBool())
        texts.Caption = form->windowTitle();
    const QList<Entry> entries = entriesOf(w);
    for (const Entry& e : entries)
        texts.Texts.append({e.key, e.text});
    // All named descendants count, with or without entries, so the obsolete pass marks only keys
    // of components that are gone altogether.
    const QList<QObject*> all = form->findChildren<QObject*>();
    for (const QObject* o : all) {
        if (!o->objectName().isEmpty() && isComponent(o))
            texts.ComponentNames.append(o->objectName());
    }
    return texts;
}

bool UpdateLanguageFile(const QString& path, bool markNew, bool markObsolete,
                        const QList<std::function<QWidget*()>>& forms, QString* error) {
    QList<std::function<TFormTexts()>> collectors;
    for (const auto& create : forms) {
        // Each form is created and deleted inside its collector: while LanguageUpdateMode is set,
        // and one at a time.
        collectors.append([create]() {
            const std::unique_ptr<QWidget> form(create ? create() : nullptr);
            // A missing factory or a null form gives an empty Section, which the update skips.
            return form ? FormTextsOf(form.get()) : TFormTexts{};
        });
    }
    return tessaro::UpdateLanguageFile(path, markNew, markObsolete, collectors,
                                       QStringLiteral(TESSARO_VERSION), error);
}

} // namespace tessaro
