// A grid of 10,000 cells in a scroll area, scrolled from top to bottom one step at a time: the time
// per step, and how many cell widgets exist on the way (placed ones and those waiting for reuse),
// against the band of rows in sight plus one above and one below.
#include "BenchWidgetsMain.h"
#include "widgets/TWCollectionView.h"
#include "widgets/TWCollectionViewCell.h"
#include "widgets/TWCollectionViewDataSource.h"

#include <QScrollArea>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr quint64 kCells = 10000;
constexpr int kColumns = 4;
constexpr int kCellWidth = 120;
constexpr int kCellHeight = 80;
constexpr int kViewportHeight = 480; // six rows in sight
const QString kIdentifier = QStringLiteral("cell");

class Thumbnail : public TWCollectionViewCell {
public:
    Thumbnail(const QString &identifier, qint64 *paints)
        : TWCollectionViewCell(identifier)
        , m_paints(paints)
    {
    }

protected:
    void viewWillDraw() override { ++*m_paints; }

private:
    qint64 *m_paints;
};

class Thumbnails : public TWCollectionViewDataSource {
public:
    Thumbnails()
        : m_image(160, 90, QImage::Format_ARGB32_Premultiplied)
    {
        m_image.fill(QColor(22, 139, 203));
    }
    quint64 numberOfCellsInCollectionView(TWCollectionView *) override { return kCells; }
    TWCollectionViewCell *collectionView(TWCollectionView *view, quint64) override
    {
        TWCollectionViewCell *cell = view->dequeueReusableCellWithIdentifier(kIdentifier);
        if (!cell) {
            cell = new Thumbnail(kIdentifier, &paints);
            ++made;
        }
        cell->setImage(m_image);
        return cell;
    }
    qint64 made = 0;
    qint64 paints = 0;

private:
    QImage m_image;
};

// Scrolls by stepPixels until the end; with paint, the viewport and its cells are drawn after every step.
void scrollTopToBottom(benchmark::State &state, bool paint)
{
    const int stepPixels = int(state.range(0));
    Thumbnails thumbnails;
    QScrollArea area;
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *view = new TWCollectionView;
    view->setCellSize(QSizeF(kCellWidth, kCellHeight));
    view->setDesiredNumberOfColumns(kColumns);
    area.setWidget(view);
    area.viewport()->setFixedHeight(kViewportHeight);
    area.resize(kColumns * kCellWidth + 30, kViewportHeight + 10);
    area.show();
    view->setDataSource(&thumbnails);
    view->reloadData();

    QScrollBar *bar = area.verticalScrollBar();
    // Drawn into an image: an offscreen window may not be exposed, and then draws nothing.
    QImage frame(area.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    // The rows in sight (the viewport is a whole number of rows high), one above and one below.
    const qsizetype band = (kViewportHeight / kCellHeight + 2) * kColumns;
    qsizetype mostPlaced = 0;
    qint64 steps = 0;
    for (auto _ : state) {
        bar->setValue(0);
        for (int value = 0; value <= bar->maximum(); value += stepPixels) {
            bar->setValue(value);
            if (paint)
                area.viewport()->render(&frame);
            mostPlaced = std::max(mostPlaced, view->numberOfPlacedCells());
            ++steps;
        }
    }
    state.counters["step_time"]
        = benchmark::Counter(double(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["most_placed"] = double(mostPlaced);
    state.counters["band"] = double(band);
    state.counters["widgets_made"] = double(thumbnails.made);
    state.counters["cell_paints_per_step"] = double(thumbnails.paints) / double(std::max<qint64>(steps, 1));
    if (mostPlaced > band || thumbnails.made > band)
        state.SkipWithError("more cell widgets than the visible band");
    view->setDataSource(nullptr);
}

void BM_ScrollStep(benchmark::State &state)
{
    scrollTopToBottom(state, false);
}

void BM_ScrollStepAndPaint(benchmark::State &state)
{
    scrollTopToBottom(state, true);
}

BENCHMARK(BM_ScrollStep)->Arg(10)->Arg(kCellHeight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollStepAndPaint)->Arg(kCellHeight)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
