/*
 * Turns a polling session and a selected index into the titles, flags and button states of a
 * results window. Index changes and update notifications from the session or the collection lead
 * to recompute, which brings index and question in line with the session's current list, sets the
 * properties, and posts notifications telling the views to refill. The index leads: recompute
 * takes the question from it, except when nothing has been chosen yet. Setting the index
 * recomputes at once, so the question has to be set before the index.
 */
#include "results/window/TWResultsViewModel.h"

#include "results/ResultsLog.h"
#include "results/TargetResponsesAdapter.h"

#include "notifications/NotificationCenter.h"
#include "widgets/TWDateFormatter.h"

#include <algorithm>

TWResultsViewModel::TWResultsViewModel(QObject *parent)
    : QObject(parent)
{
    qCDebug(lcKeloResults) << "results view model made" << this;
    createObservers();
}

TWResultsViewModel::~TWResultsViewModel()
{
    qCDebug(lcKeloResults) << "results view model released" << this;
    removeObservers();
}

void TWResultsViewModel::createObservers()
{
    m_observing = true;
    observeSession();
}

// Run again whenever the session or collection changes, to hand the center the current senders;
// with m_observing off, both are passed as null. Started questions are heard from the session
// alone, property updates from the collection too.
void TWResultsViewModel::observeSession()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    QObject *session
        = m_observing && m_pollingSessionModel ? m_pollingSessionModel->notificationSender() : nullptr;
    QObject *collection = m_observing ? m_collection.data() : nullptr;
    center.observeOnlyFrom(this, QString::fromLatin1(kUpdateResultsViewModelPropertyBindingsNotification),
        { session, collection },
        [this](const Notification &n) { updateResultsViewModelPropertyBindings(n); });
    center.observeOnlyFrom(this, QString::fromLatin1(kOnPollingStartedNotification), { session },
        [this](const Notification &) { onPollingStarted(); });
}

void TWResultsViewModel::removeObservers()
{
    m_observing = false;
    NotificationCenter::defaultCenter().removeObserver(this);
}

void TWResultsViewModel::setCollection(QObject *collection)
{
    if (m_collection == collection)
        return;
    m_collection = collection;
    observeSession();
}

void TWResultsViewModel::cleanup()
{
    // Observing is switched off first, since setPollingSessionModel calls observeSession, which
    // would otherwise pass the collection on as a sender again.
    removeObservers();
    setPollingSessionModel(nullptr);
}

// Only the observers and signals follow a new session here; this method does not recompute, so
// texts and flags keep their values until the next run. With a null session recompute returns at
// once, and they stay as they were.
void TWResultsViewModel::setPollingSessionModel(const TWResultsSessionSourcePtr &model)
{
    if (m_pollingSessionModel == model)
        return;
    m_pollingSessionModel = model;
    observeSession();
    emit pollingSessionModelChanged();
    emit isSessionScreenshotShareButtonHiddenChanged();
    emit isSessionResultsShareButtonHiddenChanged();
}

// Signals even for the same question, and leaves m_selectedQuestionIndex alone: the caller sets
// the matching index afterwards, or the next recompute puts back the question at the old index. A
// null question leaves the number and type texts standing.
void TWResultsViewModel::setSelectedQuestion(const KeloQuestionV5Ptr &question)
{
    m_selectedQuestion = question;
    emit selectedQuestionChanged();
    if (!question)
        return;
    setSelectedQuestionNumberString(
        QString::fromLatin1(kQuestionNumberFormat).arg(qulonglong(question->questionNumber())));
    setSelectedQuestionTypeString(typeLabel(question->questionType()));
}

// Recomputes before returning, so the index may differ from the value given: with four questions,
// 9 ends as 3 after a second change signal. While no question is selected, 0 means not chosen yet,
// and a live session of four also ends at 3.
void TWResultsViewModel::setSelectedQuestionIndex(qint64 value)
{
    m_selectedQuestionIndex = value;
    emit selectedQuestionIndexChanged();
    updateResultsViewModelPropertyBindings();
}

void TWResultsViewModel::setIsSelectedQuestionGraded(bool value)
{
    assign(m_isSelectedQuestionGraded, value, &TWResultsViewModel::isSelectedQuestionGradedChanged);
    setIsGradedBadgeHidden(!value);
}

void TWResultsViewModel::setIsSelectedQuestionScorable(bool value)
{
    assign(m_isSelectedQuestionScorable, value, &TWResultsViewModel::isSelectedQuestionScorableChanged);
    setIsMultipleChoiceResponseScoreFieldsHidden(!value);
    setIsGeneralAnswerScoreFieldsHidden(!value);
    setIsTargetResultsTableScoreFieldHidden(!value);
}

QString TWResultsViewModel::typeLabel(uint16_t questionType)
{
    // The header names only the types that have results; the strip's "unknown" text is not shown here.
    const QString text = ResultsAdapter::questionTypeText(questionType);
    return text == QLatin1String(kQuestionTypeUnknownText) ? QString() : text;
}

ResultsAdapterPtr TWResultsViewModel::selectedQuestionResultsAdapter() const
{
    const KeloQuestionV5Ptr question = m_pollingSessionModel ? m_selectedQuestion : nullptr;
    return std::make_shared<ResultsAdapter>(question, QImage(), QImage());
}

void TWResultsViewModel::post(const char *name)
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), this);
}

void TWResultsViewModel::updateResultsViewModelPropertyBindings()
{
    recompute(true);
}

void TWResultsViewModel::updateResultsViewModelPropertyBindings(const Notification &notification)
{
    const QVariant updated = notification.userInfo.value(QString::fromLatin1(kUpdatedQuestionsKey));
    if (!updated.isValid()) {
        recompute(true);
        return;
    }
    // Answers to another question change nothing this window shows but the properties.
    const QList<KeloQuestionV5Ptr> questions = updated.value<QList<KeloQuestionV5Ptr>>();
    // The search compares pointers, not identifiers. A question replaced by a new object is not
    // found here, but recompute then sees that the selection changed and refreshes the views all
    // the same.
    recompute(!m_selectedQuestion || questions.contains(m_selectedQuestion));
}

void TWResultsViewModel::recompute(bool refreshViews)
{
    if (!m_pollingSessionModel)
        return;
    const std::vector<KeloQuestionV5Ptr> questions = m_pollingSessionModel->sortedQuestions();
    const bool past = m_pollingSessionModel->isPastSession();
    setIsNoQuestionsMessageHidden(!past || !questions.empty());
    if (questions.empty()) {
        // A past session without questions still gets its title and export button; for a live one
        // nothing changes beyond the hidden message.
        if (past) {
            updateTitle(past);
            setIsExportButtonHidden(false);
            setIsSessionSettingsButtonHidden(true);
        }
        return;
    }
    const qint64 count = qint64(questions.size());

    const KeloQuestionV5Ptr shownBefore = m_selectedQuestion;
    if (!m_selectedQuestion && m_selectedQuestionIndex == 0) {
        // A window that has not chosen yet: the newest question while the session runs, else the first.
        setSelectedQuestion(past ? questions.front() : questions.back());
        // Setting the question first ends the not-chosen state. This call runs recompute again
        // inside the current run; were the question still null with index 0, that run would enter
        // this branch again without end.
        setSelectedQuestionIndex(past ? 0 : count - 1);
        post(kUpdateQuestionImagesCollectionViewSelectionNotification);
    } else {
        // A deletion elsewhere may leave the index past the end; the window then shows the last one.
        const qint64 clamped = std::clamp<qint64>(m_selectedQuestionIndex, 0, count - 1);
        if (clamped != m_selectedQuestionIndex) {
            // Written directly, as the setter would start another recompute. With index 4 of five
            // questions and one deleted, 3 is used.
            m_selectedQuestionIndex = clamped;
            emit selectedQuestionIndexChanged();
        }
        // The index decides, so after a deletion in front of it the same index shows the question
        // that followed.
        setSelectedQuestion(questions[std::size_t(m_selectedQuestionIndex)]);
    }
    // The inner run may have met a session that changed under it; read the selection afresh.
    const qint64 index = std::clamp<qint64>(m_selectedQuestionIndex, 0, count - 1);
    const KeloQuestionV5Ptr question = m_selectedQuestion;
    // A new selection needs its views filled even when the update named other questions only.
    refreshViews = refreshViews || question != shownBefore;

    const TargetResponsesAdapter target(question, m_pollingSessionModel->scoreSettings());

    setSessionScreenshotShareButtonState(m_pollingSessionModel->isSessionVisibilityShown(true) ? 1 : 0);
    setSessionResultsShareButtonState(m_pollingSessionModel->isSessionVisibilityShown(false) ? 1 : 0);
    setIsSessionScreenshotShareSending(m_pollingSessionModel->isSessionVisibilitySending(true));
    setIsSessionResultsShareSending(m_pollingSessionModel->isSessionVisibilitySending(false));

    updateTitle(past);

    setIsNextQuestionSelectable(index < count - 1);
    setIsPreviousQuestionSelectable(index > 0);

    const bool idle = m_pollingSessionModel->networkActivityCount() == 0;
    const bool stopped = question && question->endDate().has_value();
    // The only question of a session cannot be deleted, nor one that is still running, nor any
    // while a request is out; grading below has the same conditions except for the count.
    setIsSelectedQuestionDeletable(count > 1 && question && idle && stopped);

    const uint16_t type = question ? question->questionType() : 0;
    // Targets are judged by their own adapter with the score settings, the rest by the session's
    // adapter at the same index, where a missing one counts as not graded.
    if (type == kQuestionTypeTarget) {
        setIsSelectedQuestionGraded(target.isTargetQuestionGraded());
    } else {
        const std::vector<ResultsAdapterPtr> adapters = m_pollingSessionModel->sortedResultsAdapters();
        const bool inRange = index < qint64(adapters.size()) && adapters[std::size_t(index)];
        setIsSelectedQuestionGraded(inRange && adapters[std::size_t(index)]->isGraded());
    }
    setIsSelectedQuestionGradable(idle && question && stopped);

    setIsSelectedQuestionScorable(past);
    setIsExportButtonHidden(!past);
    setIsSessionSettingsButtonHidden(!past);

    // Each handled type sets all five hidden flags, so nothing of the previous question's type
    // stays on screen. The posts come after the flags and only with refreshViews, so answers to
    // other questions do not make the views reload.
    switch (type) {
    case kQuestionTypeMulti:
        setIsMultipleChoiceResponsesViewHidden(false);
        setIsGeneralResponsesViewHidden(true);
        setIsTargetResponsesViewHidden(true);
        setIsTargetResultsTableHidden(true);
        setIsTargetGradedOverlayHidden(true);
        if (refreshViews)
            post(kUpdateGraphNotification);
        break;
    case kQuestionTypeShort:
    case kQuestionTypeNumer:
        setIsMultipleChoiceResponsesViewHidden(true);
        setIsGeneralResponsesViewHidden(false);
        setIsTargetResponsesViewHidden(true);
        setIsTargetResultsTableHidden(true);
        setIsTargetGradedOverlayHidden(true);
        if (refreshViews) {
            post(kSetupGeneralAnswerResponsesNotification);
            post(kReloadGeneralAnswerTableNotification);
        }
        break;
    case kQuestionTypeTarget:
        setIsMultipleChoiceResponsesViewHidden(true);
        setIsGeneralResponsesViewHidden(true);
        setIsTargetResponsesViewHidden(false);
        setIsTargetResultsTableHidden(false);
        setIsTargetGradedOverlayHidden(!target.isTargetQuestionGraded());
        if (refreshViews)
            post(kUpdateTargetResultsNotification);
        break;
    default:
        // Long answers have no results view: whatever the last question showed stays.
        break;
    }
}

void TWResultsViewModel::updateTitle(bool past)
{
    const PastSessionV3Ptr pastSession
        = m_pollingSessionModel ? m_pollingSessionModel->pastSession() : nullptr;
    if (past && pastSession) {
        const QString date = pastSession->dateAdded()
            ? TWDateFormatter::courseSessionDateFormatter()->stringFromDate(
                pastSession->dateAdded()->toQDateTime())
            : QString();
        // The two-argument form fills both places in one pass, so a %2 inside a session name stays
        // as text. Without a date the title ends in the dash and a space.
        setTitleString(QStringLiteral("%1 - %2").arg(pastSession->sessionName(), date));
    } else {
        setTitleString(QString::fromLatin1(kLiveResultsTitle));
    }
}

bool TWResultsViewModel::isSameQuestion(const KeloQuestionV5Ptr &a, const KeloQuestionV5Ptr &b)
{
    // Two objects may stand for the same question, so a shared identifier is enough; without one
    // only the same object matches, which keeps two questions with no identifier apart.
    return a && b && (a == b || (a->identifier() && a->identifier() == b->identifier()));
}

std::optional<qint64> TWResultsViewModel::indexOfQuestion(const KeloQuestionV5Ptr &question) const
{
    if (!m_pollingSessionModel || !question)
        return std::nullopt;
    const std::vector<KeloQuestionV5Ptr> questions = m_pollingSessionModel->sortedQuestions();
    for (std::size_t i = 0; i < questions.size(); ++i)
        if (isSameQuestion(questions[i], question))
            return qint64(i);
    return std::nullopt;
}

void TWResultsViewModel::onPollingStarted()
{
    if (!m_pollingSessionModel)
        return;
    const std::vector<KeloQuestionV5Ptr> questions = m_pollingSessionModel->sortedQuestions();
    if (questions.empty())
        return;
    const QPointer<TWResultsViewModel> alive(this);
    if (m_moveGuard && !m_moveGuard())
        return;
    // The window, and this model with it, may have gone while the guard's question was up.
    if (!alive)
        return;
    setSelectedQuestion(questions.back());
    // The list was read before the guard ran and may have shrunk since; recompute, started by this
    // call, clamps the index to the current list.
    setSelectedQuestionIndex(qint64(questions.size()) - 1);
    updateResultsViewModelPropertyBindings();
    post(kUpdateQuestionImagesCollectionViewSelectionNotification);
}

std::unique_ptr<TWResultsViewModel> TWResultsViewModel::mutableCopy() const
{
    auto copy = std::make_unique<TWResultsViewModel>();
    copy->setPollingSessionModel(m_pollingSessionModel);
    copy->setCollection(m_collection);
    copy->setSelectedQuestion(m_selectedQuestion);
    // Needs the session and the question already in place: recompute runs here, and with no
    // question selected an index of 0 would send a live copy to its last question. The flags
    // copied below come after it, since it would overwrite many of them.
    copy->setSelectedQuestionIndex(m_selectedQuestionIndex);
    copy->setIsSlidePanelToggled(m_isSlidePanelToggled);
    copy->setIsSelectedQuestionGraded(m_isSelectedQuestionGraded);
    copy->setLastQuestionImagesViewWidth(m_lastQuestionImagesViewWidth);
    copy->setQuestionImageCollectionViewCellHeight(m_questionImageCollectionViewCellHeight);
    copy->setTitleString(m_titleString);
    copy->setIsNoQuestionsMessageHidden(m_isNoQuestionsMessageHidden);
    copy->setSelectedQuestionNumberString(m_selectedQuestionNumberString);
    copy->setSelectedQuestionTypeString(m_selectedQuestionTypeString);
    copy->setIsSessionScreenshotShareButtonHidden(m_isSessionScreenshotShareButtonHidden);
    copy->setIsSessionResultsShareButtonHidden(m_isSessionResultsShareButtonHidden);
    copy->setIsExportButtonHidden(m_isExportButtonHidden);
    copy->setIsSessionSettingsButtonHidden(m_isSessionSettingsButtonHidden);
    copy->setIsBlockingOverlayHidden(m_isBlockingOverlayHidden);
    copy->setIsMultipleChoiceResponsesViewHidden(m_isMultipleChoiceResponsesViewHidden);
    copy->setIsGeneralResponsesViewHidden(m_isGeneralResponsesViewHidden);
    copy->setIsTargetResponsesViewHidden(m_isTargetResponsesViewHidden);
    copy->setIsPreviousQuestionSelectable(m_isPreviousQuestionSelectable);
    copy->setIsSelectedQuestionDeletable(m_isSelectedQuestionDeletable);
    copy->setIsSelectedQuestionGradable(m_isSelectedQuestionGradable);
    copy->setIsSelectedQuestionScorable(m_isSelectedQuestionScorable);
    copy->setIsMultipleChoiceResponseScoreFieldsHidden(m_isMultipleChoiceResponseScoreFieldsHidden);
    copy->setTargetResultsUIUpdatedAfterQuestionGraded(m_targetResultsUIUpdatedAfterQuestionGraded);
    copy->setTargetResultsUIUpdatedAfterQuestionUngraded(m_targetResultsUIUpdatedAfterQuestionUngraded);
    return copy;
}
