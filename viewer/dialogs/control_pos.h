#pragma once
// Moves registered child controls when their parent's client area changes
// size: with the right edge, with the bottom edge, or stretched. A size
// below the one the parent started with counts as that size.
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <vector>

namespace qm::viewer {

class CControlPos {
public:
    enum Flag : unsigned {
        kMoveRight = 1,   // left and right move with the right edge
        kMoveDown = 2,    // top and bottom move with the bottom edge
        kStretchWidth = 4,
        kStretchHeight = 8,
    };

    CControlPos() = default;
    virtual ~CControlPos() = default;

    // Records the parent's size now as both its initial and its last size.
    void SetParent(QWidget* parent);
    // False when there is no parent or it has no child with that id.
    bool AddControl(QWidget* control, unsigned flags);
    bool AddControl(const QString& objectName, unsigned flags);
    // Moves every registered control by the change since the last size.
    virtual void Reposition();
    virtual void RecordSize();

private:
    struct Entry {
        QPointer<QWidget> control;
        unsigned flags;
    };
    QWidget* parent_ = nullptr;
    QSize initial_;
    QSize last_ {0, 0};
    std::vector<Entry> entries_;
};

} // namespace qm::viewer
