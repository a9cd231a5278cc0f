#pragma once
// The plain model of a results window's target view: the selected question's picture, whether grading
// may be offered (once the question has been stopped), and whether the grade-responses area shows.
// Follows "updateTargetResults" of its results model. Main thread only.

#include "results/window/TWResultsViewModel.h"

#include <QImage>
#include <QObject>
#include <QPointer>

class TWTargetResultsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isGradeTargetTrackingRegionEnabled READ isGradeTargetTrackingRegionEnabled WRITE
            setIsGradeTargetTrackingRegionEnabled NOTIFY isGradeTargetTrackingRegionEnabledChanged)
    Q_PROPERTY(bool isGradeResponsesViewHidden READ isGradeResponsesViewHidden WRITE
            setIsGradeResponsesViewHidden NOTIFY isGradeResponsesViewHiddenChanged)

public:
    explicit TWTargetResultsViewModel(QObject *parent = nullptr);
    ~TWTargetResultsViewModel() override;

    TWResultsViewModel *resultsModel() const { return m_resultsModel; }
    void setResultsModel(TWResultsViewModel *model) { m_resultsModel = model; }
    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    bool isGradeTargetTrackingRegionEnabled() const { return m_isGradeTargetTrackingRegionEnabled; }
    void setIsGradeTargetTrackingRegionEnabled(bool enabled);
    bool isGradeResponsesViewHidden() const { return m_isGradeResponsesViewHidden; }
    void setIsGradeResponsesViewHidden(bool hidden);

    // Takes the picture of the selected question and offers grading once it has an end date; a
    // selection outside the session's questions leaves everything as it is.
    void updateTargetResults();

    // Drops the results model and, through it, the window's session; safe twice.
    void cleanup();

signals:
    void imageChanged();
    void isGradeTargetTrackingRegionEnabledChanged();
    void isGradeResponsesViewHiddenChanged();

private:
    QPointer<TWResultsViewModel> m_resultsModel;
    QImage m_image;
    bool m_isGradeTargetTrackingRegionEnabled = false;
    bool m_isGradeResponsesViewHidden = true;
};
