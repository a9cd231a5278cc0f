#include "courses/CourseImages.h"

#include "widgets/TWImages.h"

// The resources live in a static library, where nothing would otherwise pull them in. (The macro declares a
// function, so it stays outside any namespace.)
static void initCourseResources()
{
    Q_INIT_RESOURCE(courses);
}

QPixmap CourseImages::pixmap(const char *name, const QSize &size)
{
    static const bool loaded = (initCourseResources(), true);
    Q_UNUSED(loaded);
    return TWImages::pixmap(QString::fromUtf8(name), size);
}

QIcon CourseImages::icon(const char *name, const QSize &size)
{
    return QIcon(pixmap(name, size));
}
