#pragma once
// The main function of benchmarks that make widgets: offscreen unless told otherwise, with the
// QApplication that widgets need, around Google Benchmark's own run.

#include "BenchMain.h"
#include <QApplication>

inline int runWidgetBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarks<QApplication>(argc, argv);
}
