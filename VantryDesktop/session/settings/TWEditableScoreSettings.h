/*
 * Puts Qt properties in front of a score settings record, which remains the single store: getters
 * read from it, setters write to it and then signal. Whoever asks for the record gets the one
 * being edited, with the edits made so far.
 */
#pragma once
// A session's score settings as a form edits them: the four values of a KeloScoreSettings record as
// observable properties, written through to the record.

#include "records/KeloScoreSettings.h"

#include <QObject>

class TWEditableScoreSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(double participantEarnPoints READ participantEarnPoints WRITE setParticipantEarnPoints NOTIFY
            participantEarnPointsChanged)
    Q_PROPERTY(qint64 participantDropSelection READ participantDropSelection WRITE setParticipantDropSelection
            NOTIFY participantDropSelectionChanged)
    Q_PROPERTY(double pointsCorrectResponse READ pointsCorrectResponse WRITE setPointsCorrectResponse NOTIFY
            pointsCorrectResponseChanged)
    Q_PROPERTY(double pointsResponding READ pointsResponding WRITE setPointsResponding NOTIFY
            pointsRespondingChanged)

public:
    explicit TWEditableScoreSettings(QObject *parent = nullptr);

    // Hands out the held pointer itself, so later edits through the setters show in what the
    // caller received.
    KeloScoreSettingsPtr settings() const { return m_settings; }
    // Takes the record (the record defaults for none) and tells every property.
    void setSettings(const KeloScoreSettingsPtr &settings);

    double participantEarnPoints() const { return m_settings->participantEarnPoints().toDouble(); }
    void setParticipantEarnPoints(double points);
    qint64 participantDropSelection() const
    {
        // The selection is written as an integer but read through a double and cut back to whole:
        // 2 is read as 2.0 and returned as 2.
        return qint64(m_settings->participantDropSelection().toDouble());
    }
    void setParticipantDropSelection(qint64 selection);
    double pointsCorrectResponse() const { return m_settings->pointsCorrectResponse().toDouble(); }
    void setPointsCorrectResponse(double points);
    double pointsResponding() const { return m_settings->pointsResponding().toDouble(); }
    void setPointsResponding(double points);

signals:
    void participantEarnPointsChanged();
    void participantDropSelectionChanged();
    void pointsCorrectResponseChanged();
    void pointsRespondingChanged();

private:
    // Starts with the defaults, so the getters work before setSettings() is called.
    KeloScoreSettingsPtr m_settings = KeloScoreSettings::scoreSettings();
};
