#pragma once
// The texts the splash window shows, read from the bundle's information when made.

#include <QString>

class TWSplashScreenModel {
public:
    TWSplashScreenModel();
    ~TWSplashScreenModel();

    QString bundleVersion() const { return m_bundleVersion; }
    // "Version 2.1.0".
    QString bundleShortVersion() const { return m_bundleShortVersion; }
    // "(null)" when the bundle names no copyright.
    QString humanReadableCopyright() const { return m_humanReadableCopyright; }
    bool isProgressIndicatorHidden() const { return false; }

private:
    QString m_bundleVersion;
    QString m_bundleShortVersion;
    QString m_humanReadableCopyright;
};
