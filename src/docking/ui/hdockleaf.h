#pragma once
// The widgets of one docked control inside a dock tree's site; private to the
// docking library.

#include "docking/ui/hdocktree.h"

#include <QPointer>
#include <QWidget>

namespace tessaro {

// The header band above a docked control; it paints through the tree and hands
// its mouse to the tree.
class THDockHeader : public QWidget {
public:
    THDockHeader(THDockTree* tree, THDockLeaf* leaf, QWidget* parent)
        : QWidget(parent), m_tree(tree), m_leaf(leaf) {
        setMouseTracking(false);
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    THDockTree* m_tree;
    THDockLeaf* m_leaf;
};

// One docked control with its header; the zone rectangle of the control is
// this widget's rectangle.
class THDockLeaf : public QWidget {
public:
    THDockLeaf(THDockTree* tree, QWidget* control)
        : QWidget(tree->Site()), Control(control), m_tree(tree) {
        setObjectName(QStringLiteral("dockleaf"));
        Header = new THDockHeader(tree, this, this);
        control->setParent(this);
        control->show();
        place();
    }
    // The header band on top, the control below it; done by hand so that a
    // new header height applies at once.
    void place() {
        const int hh = m_tree->HeaderHeight();
        Header->setGeometry(0, 0, width(), hh);
        if (Control)
            Control->setGeometry(0, hh, width(), qMax(0, height() - hh));
    }
    QSize sizeHint() const override {
        const QSize c = Control ? Control->sizeHint() : QSize();
        return QSize(c.width(), c.height() + m_tree->HeaderHeight());
    }
    QSize minimumSizeHint() const override { return QSize(40, m_tree->HeaderHeight() + 8); }
    QPointer<QWidget> Control;
    THDockHeader* Header;

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    THDockTree* m_tree;
};

} // namespace tessaro
