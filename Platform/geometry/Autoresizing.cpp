/*
 * Keeps a child widget's frame in step with its parent's size by a mask of flexible parts. A
 * Follower attached to the child holds the mask, the last frame and the parent size that frame
 * belongs to, and filters the parent's events. On a resize it works out the new frame in
 * bottom-left coordinates, one axis at a time, then flips and rounds it for Qt. The unrounded
 * frame stays as the start for the next resize.
 */
#include "Autoresizing.h"

#include "FlippedGeometry.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

constexpr char kFollowerName[] = "kelo_autoresizing";

// One axis: the leading margin, the length and the trailing margin, with their flags.
void resizeAxis(qreal &position, qreal &length, qreal oldTotal, qreal newTotal, bool leadFlexible,
    bool lengthFlexible, bool trailFlexible)
{
    const qreal delta = newTotal - oldTotal;
    if (delta == 0)
        return;
    // Measured in the old layout; negative when the child reaches beyond its parent.
    const qreal trailing = oldTotal - position - length;
    const int flexibleCount = int(leadFlexible) + int(lengthFlexible) + int(trailFlexible);
    if (flexibleCount == 0)
        return;
    // With position 50, length 100 and trailing 50 in a parent growing from 200 to 260, and the
    // first two flexible, sum is 150 and delta 60: position gains 20 and length 40, so 70 + 140
    // leaves the trailing margin at 50.
    const qreal sum
        = (leadFlexible ? position : 0) + (lengthFlexible ? length : 0) + (trailFlexible ? trailing : 0);
    auto share = [&](bool flexible, qreal part) -> qreal {
        if (!flexible)
            return 0;
        // A sum of zero or less gives no usable proportions, so the change is split evenly.
        return sum > 0 ? delta * part / sum : delta / flexibleCount;
    };
    const qreal leadShare = share(leadFlexible, position);
    const qreal lengthShare = share(lengthFlexible, length);
    // The trailing share is not applied anywhere: that margin is whatever the other two leave
    // over.
    position += leadShare;
    length = std::max<qreal>(0, length + lengthShare);
}

// Lives on the child and watches the parent's resizes.
class Follower : public QObject {
public:
    Follower(QWidget *child, int mask)
        : QObject(child)
        , m_child(child)
        , m_mask(mask)
    {
        // The class has no Q_OBJECT of its own, so followerOf tells it by this name, which must
        // stay unique among the child's direct children.
        setObjectName(QLatin1String(kFollowerName));
        child->installEventFilter(this);
        watchParent();
    }

    void setMask(int mask)
    {
        m_mask = mask;
        seed();
    }
    int mask() const { return m_mask; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The pointer is cleared while the child is being destroyed, when this filter may still be
        // installed on the parent.
        if (m_child.isNull())
            return false;
        if (event->type() == QEvent::Resize && watched == m_child->parentWidget())
            follow();
        else if (event->type() == QEvent::ParentChange && watched == m_child)
            watchParent();
        // The events are only watched; both widgets still handle them.
        return false;
    }

private:
    // A child moved to another parent follows that one, from where it was put in it.
    void watchParent()
    {
        if (!m_parent.isNull())
            m_parent->removeEventFilter(this);
        m_parent = m_child->parentWidget();
        if (!m_parent.isNull())
            m_parent->installEventFilter(this);
        seed();
    }

    void seed()
    {
        const QWidget *parent = m_child->parentWidget();
        // Without a parent the size is invalid; the ParentChange event seeds it anew once there is
        // one.
        m_parentSize = parent != nullptr ? QSizeF(parent->size()) : QSizeF();
        m_frame = QRectF(FlippedGeometry::frame(m_child));
    }

    void follow()
    {
        // Not null here: eventFilter calls this only when the watched object is the child's
        // parent.
        const QWidget *parent = m_child->parentWidget();
        const QSizeF newSize(parent->size());
        if (newSize == m_parentSize)
            return;
        // Someone else placed the child since our last resize: start from there.
        if (m_child->geometry() != FlippedGeometry::flipped(m_frame, m_parentSize.height()).toRect())
            m_frame = FlippedGeometry::flipped(QRectF(m_child->geometry()), m_parentSize.height());
        m_frame = Autoresizing::resized(m_frame, m_mask, m_parentSize, newSize);
        m_parentSize = newSize;
        m_child->setGeometry(FlippedGeometry::flipped(m_frame, newSize.height()).toRect());
    }

    QPointer<QWidget> m_child;
    QPointer<QWidget> m_parent;
    int m_mask;
    // Belongs together with m_frame, whose y counts from the bottom of a parent this high; change
    // both or neither.
    QSizeF m_parentSize;
    QRectF m_frame;
};

Follower *followerOf(const QWidget *child)
{
    return child->findChild<Follower *>(QLatin1String(kFollowerName), Qt::FindDirectChildrenOnly);
}

} // namespace

QRectF Autoresizing::resized(const QRectF &frame, int mask, const QSizeF &oldSize, const QSizeF &newSize)
{
    qreal x = frame.x();
    qreal width = frame.width();
    qreal y = frame.y();
    qreal height = frame.height();
    resizeAxis(x, width, oldSize.width(), newSize.width(), mask & FlexibleLeftMargin, mask & FlexibleWidth,
        mask & FlexibleRightMargin);
    // y counts up from the bottom edge, so the bottom margin leads on this axis and the top one
    // trails.
    resizeAxis(y, height, oldSize.height(), newSize.height(), mask & FlexibleBottomMargin,
        mask & FlexibleHeight, mask & FlexibleTopMargin);
    return { x, y, width, height };
}

void Autoresizing::setAutoresizingMask(QWidget *child, int mask)
{
    if (child == nullptr)
        return;
    // A child has at most one Follower made here, which it owns as its QObject parent, so the two
    // go together.
    if (Follower *follower = followerOf(child))
        follower->setMask(mask);
    else
        new Follower(child, mask);
}

int Autoresizing::autoresizingMask(const QWidget *child)
{
    const Follower *follower = child != nullptr ? followerOf(child) : nullptr;
    // NotSizable also stands for a null child and for one without a mask.
    return follower != nullptr ? follower->mask() : NotSizable;
}
