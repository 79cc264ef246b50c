#pragma once
// The Preferences dialog: every option of the configuration on seven pages,
// the look of the lists (fonts and colours), the files-highlight rules and the
// system-wide shortcuts.
//
// Values reach the configuration on Apply (or OK) as one bit set of changed
// groups that the main window then applies. Three kinds of change do not wait
// for Apply: fonts and colours of the Make-up page show at once (Cancel puts
// back those of the opening or of the last Apply), rule edits act on the
// configuration's rules, and a system-wide shortcut is assigned by "Change".

#include "settings/config.h"

#include <QDialog>
#include <QList>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tessaro {

class TColorGrid;
class TColorSelectButton;
class THotKeyEdit;

// The system-wide shortcuts as the dialog sees them: rows in a fixed order.
struct TSysShortcutRows {
    std::function<int()> Count;
    std::function<QString(int row)> Description;
    std::function<quint16(int row)> ShortCut;
    // Assigns at once; false when the system refused the combination, and then
    // the command keeps the shortcut it had.
    std::function<bool(int row, quint16 shortcut)> SetShortCut;
    // Whether the desktop lets programs have system-wide shortcuts at all
    // (Wayland compositors do not); unset means it does.
    std::function<bool()> Offered;
};

struct TfrParamsDeps {
    TConfig* Config = nullptr;
    // The main window applies a set of changed groups (TConfigChange bits).
    std::function<void(quint8 changes)> ApplyConfig;
    TSysShortcutRows Shortcuts;
    // The help button: the help page of a topic.
    std::function<void(const QString& topic)> ShowHelp;
    // Only builds the controls (the language-file update collects their texts).
    bool FormOnly = false;
};

// Change groups, as bits of the dialog's change set.
enum TParamsChange : quint8 {
    pcGeneral = 1,
    pcConfirmations = 2,
    pcInterfaceElements = 4,
    pcHighlight = 8,
    pcPreview = 16,
    pcCapture = 32,
};

class TfrParams : public QDialog {
    Q_OBJECT
public:
    enum TPage {
        tpGeneral,
        tpClipboard,
        tpViewer,
        tpConfirmations,
        tpMakeUp,
        tpHighlight,
        tpShortcuts,
        tpPrivacy
    };

    explicit TfrParams(const TfrParamsDeps& deps, QWidget* parent = nullptr);
    ~TfrParams() override;

    void ShowPage(TPage page);
    // The "Windows Shortcuts" page, shown modally as the system-shortcuts command does.
    void ShowShortcuts();

    quint8 ChangeSet() const { return m_changes; }
    // Takes the controls' values into the configuration (see Apply in the file).
    void Apply();
    void reject() override;

    // "%s (%s)": the masks and the attribute marks A R H S D.
    static QString RuleText(const THLItem& rule);
    // "%s, %d pt, %s %s": face, size, style words, colour name.
    static QString FontDescription(const TFontData& font,
                                   const std::function<QString(int)>& strings);

    // --- the controls, named as in the language file
    QTabWidget* pcParams;
    QWidget* tsGeneral;
    QCheckBox* cbAutostart;
    QCheckBox* cbMinimizeToTray;
    QCheckBox* cbSeparatorLines;
    QCheckBox* cbSizesInKBytes;
    QCheckBox* cbShowHints;
    QCheckBox* cbHintShortcuts;
    QCheckBox* cbShowHidden;
    QCheckBox* cbNoFolderExt;
    QCheckBox* cbUpperFolders;
    QCheckBox* cbNormalizeNames;
    QCheckBox* cbTreeAutoscroll;
    QComboBox* cbHeaderStyle;

    QWidget* tsClipboard;
    QTreeWidget* tvFormats;
    QCheckBox* cbMinSize;
    QSpinBox* seMinSize;
    QLabel* lbMinSizeUnit;
    QCheckBox* cbMaxSize;
    QSpinBox* seMaxSize;
    QLabel* lbMaxSizeUnit;
    QCheckBox* cbFilesAsText;

    QWidget* tsViewer;
    QCheckBox* cbPreviewDelay;
    QSpinBox* sePreviewDelay;
    QLabel* lbPreviewDelayUnit;
    QCheckBox* cbConfirmConversion;
    QCheckBox* cbPreviewMax;
    QSpinBox* sePreviewMax;
    QLabel* lbPreviewMaxUnit;
    QCheckBox* cbAutopreviewFloppy;

    QWidget* tsConfirmations;
    QTreeWidget* tvConfirmations;

    QWidget* tsMakeUp;
    QListWidget* lbxElements;
    QLabel* lbSample;
    TColorGrid* cgColors;
    TColorSelectButton* btColor;
    QLabel* lbFontName;
    QPushButton* btFont;

    QWidget* tsHighlight;
    QCheckBox* cbUseHighlight;
    QLineEdit* edMasks;
    QCheckBox* cbAttrSystem;
    QCheckBox* cbAttrHidden;
    QCheckBox* cbAttrReadOnly;
    QCheckBox* cbAttrDirectory;
    QCheckBox* cbAttrArchive;
    QListWidget* lbxRules;
    QToolButton* btRuleUp;
    QToolButton* btRuleDown;
    TColorSelectButton* btRuleColor;
    QPushButton* btRuleChange;
    QPushButton* btRuleAdd;
    QPushButton* btRuleDelete;

    QWidget* tsShortcuts;
    QTreeWidget* lvShortcuts;
    QLabel* lbHotKey;
    THotKeyEdit* hkShortcut;
    QPushButton* btShortcutChange;
    QLabel* lbShortcutTaken;
    QLabel* lbShortcutsElsewhere;

    QWidget* tsPrivacy;
    QLabel* lbIgnoredOwners;
    QListWidget* lbxIgnoredOwners;
    QLineEdit* edIgnoredOwner;
    QPushButton* btOwnerAdd;
    QPushButton* btOwnerRemove;
    QPushButton* btOwnerDefaults;

    QPushButton* btHelp;
    QPushButton* btOk;
    QPushButton* btCancel;
    QPushButton* btApply;

private:
    void buildGeneral();
    void buildClipboard();
    void buildViewer();
    void buildConfirmations();
    void buildMakeUp();
    void buildHighlight();
    void buildShortcuts();
    void buildPrivacy();
    void fillPrivacy(const QStringList& owners);
    void applyPrivacy();
    void buildButtons();
    void fill();
    void nameControls();
    void watch(QObject* control, quint8 change);
    void changed(quint8 change);
    void okClicked();
    void pageChanged(int index);

    // Make-up page (frparamspages.cpp)
    void elementSelected();
    void refreshElement();
    void elementColorChosen(quint32 color);
    void chooseFont();
    void elementsChangedNow();
    // Files Highlight page
    void applyRulesLook();
    void fillRules(int select);
    void ruleClicked();
    quint32 ruleAttributes() const;
    void setRuleColor(quint32 color);
    void changeRule();
    void addRule();
    void deleteRule();
    void moveRule(int by);
    // Windows Shortcuts page
    void fillShortcuts();
    void shortcutSelected();
    void changeShortcut();

    TfrParamsDeps d;
    quint8 m_changes = 0;
    bool m_loading = false;
    quint32 m_ruleColor = 0;
    std::vector<TInterfaceElement> m_elementCopies;
};

} // namespace tessaro
