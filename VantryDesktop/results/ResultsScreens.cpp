// The results views' entries in the screenshot gallery: the answer graph with 2, 5 and 26 options, each
// before grading (all bars blue) and after (one correct option green, the others red).
#include "results/TWGraphView.h"
#include "results/TWGraphViewBarChartRenderer.h"

#include "gallery/ScreenGallery.h"

namespace {

std::unique_ptr<QWidget> graph(const QList<int> &counts, int correctIndex, QSize size)
{
    auto view = std::make_unique<TWGraphView>();
    view->setRenderer(TWGraphViewBarChartRenderer::barChartRenderer());
    view->setAllowSelection(true);
    QStringList labels;
    auto data = JsonList::create();
    for (qsizetype i = 0; i < counts.size(); ++i) {
        labels.append(QString(QChar(u'A' + int(i))));
        data->append(counts[i]);
    }
    view->setLabels(labels);
    if (correctIndex >= 0)
        view->setCorrect(true, correctIndex);
    view->setData(data);
    view->flushAnimation();
    view->setFixedSize(size);
    return view;
}

const QList<int> kTwo = { 18, 7 };
const QList<int> kFive = { 4, 21, 9, 2, 0 };
const QList<int> kAlphabet = { 3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8, 4, 6, 2, 6, 4, 3, 3 };

const ScreenGallery::Registration twoUngraded(
    QStringLiteral("TWGraphView"), QStringLiteral("2-bars-ungraded"), [] {
        return graph(kTwo, -1, { 400, 290 });
    });
const ScreenGallery::Registration twoGraded(
    QStringLiteral("TWGraphView"), QStringLiteral("2-bars-graded"), [] {
        return graph(kTwo, 0, { 400, 290 });
    });
const ScreenGallery::Registration fiveUngraded(
    QStringLiteral("TWGraphView"), QStringLiteral("5-bars-ungraded"), [] {
        return graph(kFive, -1, { 600, 360 });
    });
const ScreenGallery::Registration fiveGraded(
    QStringLiteral("TWGraphView"), QStringLiteral("5-bars-graded"), [] {
        return graph(kFive, 1, { 600, 360 });
    });
const ScreenGallery::Registration alphabetUngraded(
    QStringLiteral("TWGraphView"), QStringLiteral("26-bars-ungraded"), [] {
        return graph(kAlphabet, -1, { 800, 400 });
    });
const ScreenGallery::Registration alphabetGraded(
    QStringLiteral("TWGraphView"), QStringLiteral("26-bars-graded"), [] {
        return graph(kAlphabet, 5, { 800, 400 });
    });

} // namespace
