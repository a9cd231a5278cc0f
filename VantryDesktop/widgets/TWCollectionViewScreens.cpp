// The collection view's entries in the screenshot gallery: a grid of slide thumbnails.
#include "gallery/ScreenGallery.h"
#include "widgets/TWCollectionView.h"
#include "widgets/TWCollectionViewCell.h"
#include "widgets/TWCollectionViewDataSource.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QVBoxLayout>

// Outside any namespace: the resource's initialiser is a global function.
static void loadSlideResources()
{
    // Registers the compiled-in slides by hand, since a linker can drop a resource's own
    // initialiser when the resource sits in a static library.
    Q_INIT_RESOURCE(slides);
}

namespace {

const QString kCellIdentifier = QStringLiteral("cell");

QImage slideImage(const QString &name)
{
    // A transparent margin around the slide keeps neighbouring thumbnails apart.
    constexpr int margin = 8;
    // The image is 336x196, twice the 168x98 cell in both directions, so it shrinks by exactly
    // half and fills the cell; the margin of 8 becomes 4.
    QImage image(QSize(320, 180) + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the margin has to be cleared explicitly.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QSvgRenderer(QStringLiteral(":/slides/%1.svg").arg(name))
        .render(&painter, QRectF(margin, margin, 320, 180));
    return image;
}

// A window's strip of slides: the data source lives as long as the widget that shows it.
class SlideStrip : public QWidget, public TWCollectionViewDataSource {
public:
    SlideStrip(quint64 count, quint64 selected)
        : m_count(count)
    {
        // Filled before the view gets its data source: collectionView() takes an index modulo the
        // number of images, which must not be zero.
        m_images = { slideImage(QStringLiteral("slide-chart")), slideImage(QStringLiteral("slide-choices")),
            slideImage(QStringLiteral("slide-target")) };
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *scrollArea = new QScrollArea;
        scrollArea->setFrameShape(QFrame::NoFrame);
        scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scrollArea->setStyleSheet(QStringLiteral("background: #eeeeee;"));
        layout->addWidget(scrollArea);
        m_view = new TWCollectionView;
        m_view->setCellSize(QSizeF(168, 98));
        scrollArea->setWidget(m_view);
        m_view->setDataSource(this);
        m_view->reloadData();
        m_view->selectCellAtIndex(selected);
        // Room for three cells across beside the scroll bar, and for three rows plus 40 of a
        // fourth.
        resize(3 * 168 + scrollArea->verticalScrollBar()->sizeHint().width(), 3 * 98 + 40);
    }
    // The view is deleted by QWidget's destructor, after the data source part of this object is
    // gone, so it must drop its pointer here.
    ~SlideStrip() override { m_view->setDataSource(nullptr); }

    quint64 numberOfCellsInCollectionView(TWCollectionView *) override { return m_count; }
    TWCollectionViewCell *collectionView(TWCollectionView *view, quint64 index) override
    {
        TWCollectionViewCell *cell = view->dequeueReusableCellWithIdentifier(kCellIdentifier);
        if (!cell)
            cell = new TWCollectionViewCell(kCellIdentifier);
        // Set for reused and new cells alike, as a reused one comes back without an image. Index 4
        // shows image 4 % 3 = 1, the choices slide.
        cell->setImage(m_images[index % m_images.size()]);
        return cell;
    }

private:
    const quint64 m_count;
    std::vector<QImage> m_images;
    TWCollectionView *m_view = nullptr;
};

std::unique_ptr<QWidget> strip(quint64 count, quint64 selected)
{
    // Must come before the constructor below, which already renders the slides.
    loadSlideResources();
    return std::make_unique<SlideStrip>(count, selected);
}

const ScreenGallery::Registration gridWithSelection(
    QStringLiteral("TWCollectionView"), QStringLiteral("selected"), [] { return strip(14, 4); });
const ScreenGallery::Registration emptyGrid(
    QStringLiteral("TWCollectionView"), QStringLiteral("empty"), [] { return strip(0, 0); });

} // namespace
