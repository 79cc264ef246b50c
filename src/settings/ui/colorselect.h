#pragma once
// Choosing a colour as the settings store it: the sixteen-colour grid and the
// colour button whose menu offers the colour dialog and the system colours.
// A stored colour is RGB as 0x00BBGGRR or a system-colour code (0x80000000 +
// index), see ColorFromStored.

#include <QList>
#include <QString>
#include <QToolButton>
#include <QWidget>

class QColor;
class QButtonGroup;

namespace tessaro {

struct TNamedColor {
    quint32 Value;
    const char* Name;
};

// The grid's colours, black to white in the order of the classic 16-colour palette.
const QList<TNamedColor>& GridColors();
// The system colours, by index.
const QList<TNamedColor>& SystemColors();
// "Red", "BtnFace", or for a colour without a name "$00BBGGRR" in hex.
QString ColorName(quint32 stored);
quint32 StoredFromColor(const QColor& color);

class TColorGrid : public QWidget {
    Q_OBJECT
public:
    explicit TColorGrid(QWidget* parent = nullptr);
    // Marks `stored` when it is one of the grid's colours, else nothing.
    void SetColor(quint32 stored);
    // The cell of grid colour `index`, for tests and the accessibility bus.
    QToolButton* Cell(int index) const;

Q_SIGNALS:
    void colorChosen(quint32 stored);

private:
    QList<QToolButton*> m_cells;
};

class TColorSelectButton : public QToolButton {
    Q_OBJECT
public:
    explicit TColorSelectButton(QWidget* parent = nullptr);
    quint32 Color() const { return m_color; }
    // Shows the colour; emits nothing.
    void SetColor(quint32 stored);

    QAction* OtherAction() const { return m_other; }
    QMenu* SystemMenu() const { return m_system; }

Q_SIGNALS:
    void colorChosen(quint32 stored);

protected:
    void changeEvent(QEvent* event) override;

private:
    void choose(quint32 stored);
    void chooseOther();
    void paintSwatch();

    quint32 m_color = 0;
    QAction* m_other;
    QMenu* m_system;
};

} // namespace tessaro
