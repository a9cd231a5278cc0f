/*
 * Builds a small fixed-size view with a bold label and a progress bar, and keeps the bar in step
 * with a quizzing session. Callers push the maximum and the value as numbers, while the bar's
 * colour is read from the session held by the model. The model ends with cleanup(), but the
 * widgets live on with the root view.
 */
#include "session/attendees/TWProgressViewController.h"

#include "widgets/TWColor.h"
#include "widgets/TWColoredProgressIndicatorBar.h"
#include "widgets/TWLabel.h"
#include "widgets/TWWindowControllerBase.h"

#include <QHBoxLayout>

TWProgressViewController::TWProgressViewController(const TWAttendeesQuizzingSessionPtr &quizzingSessionModel,
    const QString &label, const QColor &backgroundColor, QObject *parent)
    : QObject(parent)
    , m_model(std::make_unique<TWProgressViewModel>(quizzingSessionModel, label, backgroundColor))
    , m_rootView(new QWidget)
{
    m_rootView->setObjectName(QStringLiteral("progressView"));
    m_rootView->setFixedSize(kViewSize);
    QPalette palette = m_rootView->palette();
    palette.setColor(QPalette::Window, m_model->backgroundColor());
    m_rootView->setPalette(palette);
    // A child widget does not fill its background by itself; without this the palette colour above
    // would not show.
    m_rootView->setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(m_rootView);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(10);
    m_label = new TWLabel(m_model->label());
    m_label->setObjectName(QStringLiteral("progressLabel"));
    QFont font = TWWindowControllerBase::systemFont(11);
    font.setBold(true);
    m_label->setFont(font);
    TWColor::setTextColor(m_label, QColor(Qt::black));
    layout->addWidget(m_label);
    m_progressBar = new TWColoredProgressIndicatorBar;
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setFixedHeight(10);
    m_progressBar->setBackgroundColor(TWColor::quizzingParticipantsProgressBarBackgroundColor());
    m_progressBar->setBarColor(TWColor::quizzingParticipantsProgressBarIncompleteBarColor());
    // The stretch of 1 gives the bar the width the label leaves: 300 less 24 for margins and 10
    // for spacing is 266 for both.
    layout->addWidget(m_progressBar, 1);
    reset();
}

TWProgressViewController::~TWProgressViewController()
{
    // A view that was given a parent is deleted by that parent. Only one never placed anywhere is
    // deleted here, and the QPointer is null if it has already gone.
    if (m_rootView != nullptr && m_rootView->parent() == nullptr)
        delete m_rootView.data();
}

void TWProgressViewController::reset()
{
    m_progressBar->updateMinValue(0.0);
    m_progressBar->updateMaxValue(0.0);
    m_progressBar->updateValue(0.0);
}

void TWProgressViewController::updateQuizzingSessionModel(const TWAttendeesQuizzingSessionPtr &model)
{
    // Ignored after cleanup(). The colour is not recomputed here but at the next maximum or value
    // update.
    if (m_model != nullptr)
        m_model->setQuizzingSessionModel(model);
}

void TWProgressViewController::updateProgressBarMaxValue(double value)
{
    // The bar is a child of the root view and held by a plain pointer, so this call needs the root
    // view alive, even after cleanup().
    m_progressBar->updateMaxValue(value);
    updateProgressBarColor();
}

void TWProgressViewController::updateProgressBarValue(double value)
{
    m_progressBar->updateValue(value);
    updateProgressBarColor();
}

void TWProgressViewController::updateHiddenState(bool hidden)
{
    if (m_rootView != nullptr)
        m_rootView->setHidden(hidden);
}

void TWProgressViewController::cleanup()
{
    m_model.reset();
}

void TWProgressViewController::updateProgressBarColor()
{
    // After cleanup() the bar still takes new numbers but keeps its last colour.
    if (m_model == nullptr)
        return;
    const TWAttendeesQuizzingSessionPtr &session = m_model->quizzingSessionModel();
    // Compares the session's own counts, not the numbers pushed into the bar: 12 of 30 is
    // incomplete, 30 of 30 complete, and 0 of 0 counts as equal too.
    const bool complete = session->effectiveAnsweredQuestions() == session->effectiveTotalQuestions();
    m_progressBar->setBarColor(complete ? TWColor::quizzingParticipantsProgressBarCompleteBarColor()
                                        : TWColor::quizzingParticipantsProgressBarIncompleteBarColor());
    m_progressBar->update();
}
