#pragma once
// The main function of benchmarks that make widgets: offscreen unless told otherwise, with the
// QApplication that widgets need, around Google Benchmark's own run.

#include "dispatch/ProcessEnd.h"
#include <QApplication>
#include <benchmark/benchmark.h>

inline int runWidgetBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ProcessEnd::run();
    return 0;
}
