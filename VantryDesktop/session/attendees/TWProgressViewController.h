#pragma once
// The "Class Progress" bar of the attendees window while a quizzing session runs: the questions answered by
// all participants against the total, green when they are equal and blue before.
//
// Main thread only.

#include "session/attendees/TWProgressViewModel.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class TWColoredProgressIndicatorBar;

inline constexpr char kClassProgressLabel[] = "Class Progress";

class TWProgressViewController : public QObject {
    Q_OBJECT
public:
    static constexpr QSize kViewSize { 300, 33 };

    TWProgressViewController(const TWAttendeesQuizzingSessionPtr &quizzingSessionModel, const QString &label,
        const QColor &backgroundColor, QObject *parent = nullptr);
    ~TWProgressViewController() override;

    // Null after cleanup().
    TWProgressViewModel *model() const { return m_model.get(); }
    // The view; the owner adds it to its progress area, which then owns it.
    QWidget *rootView() const { return m_rootView; }
    QLabel *label() const { return m_label; }
    TWColoredProgressIndicatorBar *progressBar() const { return m_progressBar; }

    // Minimum, maximum and value back to 0; the colour stays.
    void reset();
    void updateQuizzingSessionModel(const TWAttendeesQuizzingSessionPtr &model);
    void updateProgressBarMaxValue(double value);
    void updateProgressBarValue(double value);
    void updateHiddenState(bool hidden);
    // Drops the model; safe to call twice.
    void cleanup();

private:
    void updateProgressBarColor();

    std::unique_ptr<TWProgressViewModel> m_model;
    QPointer<QWidget> m_rootView;
    QLabel *m_label = nullptr;
    TWColoredProgressIndicatorBar *m_progressBar = nullptr;
};
