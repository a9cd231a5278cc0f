#pragma once
// The main function of benchmarks that need a Qt application (App: QCoreApplication, or QApplication for
// widgets) around Google Benchmark's own run, ended through the program's one end step.

#include "dispatch/ProcessEnd.h"
#include <benchmark/benchmark.h>

template <typename App> int runBenchmarks(int argc, char **argv)
{
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ProcessEnd::run();
    return 0;
}
