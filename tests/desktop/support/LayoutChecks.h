#pragma once
// Geometry relations of laid-out widgets, for layout faults: a widget wholly inside another (its window, a
// picture), and two widgets that do not overlap. Rectangles are compared in global coordinates.
#include <QRect>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

inline QRect globalRect(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

inline QString describe(const QRect &r)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

inline testing::AssertionResult isInside(const QRect &inner, const QRect &outer)
{
    if (outer.contains(inner))
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
        << describe(inner).toStdString() << " is not inside " << describe(outer).toStdString();
}

inline testing::AssertionResult isInside(const QWidget *inner, const QWidget *outer)
{
    return isInside(globalRect(inner), globalRect(outer));
}

inline testing::AssertionResult areApart(const QWidget *one, const QWidget *other)
{
    const QRect a = globalRect(one);
    const QRect b = globalRect(other);
    if (!a.intersects(b))
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
        << describe(a).toStdString() << " overlaps " << describe(b).toStdString();
}
