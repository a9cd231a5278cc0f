#pragma once
// Reads, beside the start-up steps, what the first window needs and Qt reads only once and slowly:
// the system's font configuration (begun before the application object exists), then Qt's font
// database, on one thread, so that the second follows the first without waiting for a thread to be
// woken.

class StartUpWarmUp {
public:
    // Starts the thread and its reading of the system's font configuration; needs nothing of Qt,
    // so main calls it first.
    static void beginFontConfiguration();

    // Until the configuration and Qt's font database are read: the first window calls it before
    // it measures any text, which would otherwise read the configuration a second time beside
    // the thread (the font library lets both read it and keeps one).
    static void waitForFonts();

    // On the main thread, while it would wait for the fonts: what the login window's menu bar
    // reads the first time it is built (the icon theme and the icon engine plugins, through the
    // style's icon for the bar's overflow button).
    static void readStyleIcons();

    // With the application object made: lets the thread go on to Qt's font database (starting it
    // if main did not). It is waited for when this is destroyed, which must be before the
    // application object is.
    StartUpWarmUp();
    ~StartUpWarmUp();
    StartUpWarmUp(const StartUpWarmUp &) = delete;
    StartUpWarmUp &operator=(const StartUpWarmUp &) = delete;
};
