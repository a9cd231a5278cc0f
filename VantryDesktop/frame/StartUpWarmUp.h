#pragma once
// Reads, beside the start-up steps, what the first windows need and Qt reads only once and slowly:
// the system's font configuration (begun before the application object exists), Qt's font
// database and the image format plugins.

#include <QThread>

#include <memory>

class StartUpWarmUp {
public:
    // Starts reading the system's font configuration; needs nothing of Qt, so main calls it first.
    static void beginFontConfiguration();

    // With the application object made: reads the font database (once the configuration is read)
    // and the image format plugins on a thread of their own, waited for when this is destroyed,
    // which must be before the application object is.
    StartUpWarmUp();
    ~StartUpWarmUp();

private:
    std::unique_ptr<QThread> m_thread;
};
