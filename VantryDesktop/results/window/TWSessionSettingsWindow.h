#pragma once
// What the results windows collection drives of a past session's scoring settings window: it hands the
// window the session's settings, runs it modally, learns from isSettingsUpdatedChanged() that the
// service took the new settings, and closes and drops it. The window itself belongs to the session
// feature, which hands the collection a factory for it.

#include "records/KeloScoreSettings.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

class TWSessionSettingsWindow : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QWidget *window() = 0;
    virtual bool isWindowVisible() const = 0;
    virtual void setIsWindowVisible(bool visible) = 0;
    virtual void setIsOverwritePrompt(bool prompt) = 0;
    virtual void setSessionId(const QString &sessionId) = 0;
    virtual KeloScoreSettingsPtr scoringSettings() const = 0;
    virtual void setScoringSettings(const KeloScoreSettingsPtr &settings) = 0;
    virtual bool isSettingsUpdated() const = 0;
    // Remembers where the window was, for the next one.
    virtual void saveFrame() = 0;
    // Ends its observations; the window is dropped next.
    virtual void clearReferences() = 0;

signals:
    void isSettingsUpdatedChanged();
    // The window is closing, by its own buttons or by the collection.
    void windowWillClose();
};

using TWSessionSettingsWindowFactory = std::function<std::unique_ptr<TWSessionSettingsWindow>()>;
