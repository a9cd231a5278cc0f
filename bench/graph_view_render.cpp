// Frames of the answer graph's grow animation at 800 x 600, drawn through the view as a repaint draws
// them: 5 bars and 26 bars, with one option graded so that the pill and both bar colours are drawn. Each
// frame is one animation step 1/60 s after the last; a chart whose animation has ended gets fresh counts.
// frames_per_second must stay above 60 for the animation to keep pace with the display.
#include "BenchWidgetsMain.h"
#include "core/VantryDate.h"
#include "results/graph/TWGraphView.h"
#include "results/graph/TWGraphViewBarChartRenderer.h"

#include <QImage>
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

namespace {

JsonListPtr counts(qsizetype bars, int round)
{
    auto list = JsonList::create();
    for (qsizetype i = 0; i < bars; ++i)
        list->append(int((i * 7 + round * 3) % 11 + 1));
    return list;
}

void BM_GraphAnimationFrame(benchmark::State &state)
{
    const qsizetype bars = state.range(0);
    auto seconds = std::make_shared<std::atomic<double>>(1'700'000'000.0);
    VantryDate::setClock([seconds] { return VantryDate(seconds->load()); });

    TWGraphView view;
    view.resize(800, 600);
    view.setRenderer(TWGraphViewBarChartRenderer::barChartRenderer());
    view.renderer()->graphView(&view, QColor(Qt::transparent));
    QStringList labels;
    for (qsizetype i = 0; i < bars; ++i)
        labels.append(QString(QChar(u'A' + int(i))));
    view.setLabels(labels);
    view.setCorrect(true, 1);
    int round = 0;
    view.setData(counts(bars, round));

    QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        seconds->store(seconds->load() + 1.0 / 60);
        view.timerTick();
        if (!view.isAnimating())
            view.setData(counts(bars, ++round));
        frame.fill(Qt::white);
        view.render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["frames_per_second"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    VantryDate::setClock({});
}

BENCHMARK(BM_GraphAnimationFrame)->Arg(5)->Arg(26)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
