// The toolbar button's entry in the screenshot gallery: the close button in its normal, hover and disabled
// looks, and a titled button off, on and disabled.
#include "widgets/TWColor.h"
#include "widgets/TWColoredView.h"
#include "widgets/TWImages.h"
#include "widgets/TWToolbarButtons.h"

#include "gallery/ScreenGallery.h"

#include <QPainter>

namespace {

// A flat rounded plate, the background of a titled button.
QPixmap plate(const QColor &color, const QSize &size)
{
    QPixmap pixmap(size);
    // A new pixmap holds undefined pixels, so the area outside the rounded corners has to be
    // cleared first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // The half pixel inset keeps the antialiased edge within the pixmap: at 143 by 26 the plate
    // spans 0.5 to 142.5 across and 0.5 to 25.5 down.
    painter.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 4, 4);
    return pixmap;
}

// Every widget is parented to the returned view, directly or through the bar, so deleting the view
// frees them all.
std::unique_ptr<QWidget> looks()
{
    auto view = std::make_unique<TWColoredView>();
    view->updateBackgroundColor(QColor::fromRgbF(0.93f, 0.93f, 0.93f));
    view->setFixedSize(420, 90);
    auto *bar = new TWColoredView(view.get());
    bar->updateBackgroundColor(TWColor::floatingWindowTitleBarColor());
    bar->setGeometry(0, 0, 120, 90);
    const QSize closeSize(25, 15);
    for (int look = 0; look < 3; ++look) {
        auto *close = new TWToolbarButtons(QRect(10 + 35 * look, 20, 25, 15), bar);
        close->setImages(TWImages::pixmap(kToolbarCloseImage, closeSize),
            TWImages::pixmap(kToolbarCloseHoverImage, closeSize));
        // The hover picture stands in as the normal one, so this look shows without a pointer over
        // the button.
        if (look == 1)
            close->setPrimary(close->hover());
        close->setEnabled(look != 2);
    }
    const QSize size(143, 26);
    const char *titles[] = { "Results", "Attendees", "Polling" };
    for (int look = 0; look < 3; ++look) {
        // Tops fall at 6, 34 and 62, so the last 26 high button ends at 88 in the 90 high view.
        auto *button = new TWToolbarButtons(QRect(QPoint(150, 6 + 28 * look), size), view.get());
        button->setPrimary(plate(QColor(0xd8, 0xdd, 0xe0), size));
        button->setSecondary(plate(TWColor::floatingWindowTitleBarColor(), size));
        button->setDisabled(plate(QColor(0xe6, 0xe6, 0xe6), size));
        button->setStringValue(QString::fromLatin1(titles[look]));
        button->setState(look == 1 ? 1 : 0);
        button->setEnabled(look != 2);
    }
    return view;
}

// Constructed during static initialisation; looks has internal linkage and is reached through the
// pointer handed over here.
const ScreenGallery::Registration toolbarButtons(
    QStringLiteral("TWToolbarButtons"), QStringLiteral("looks"), looks);

} // namespace
