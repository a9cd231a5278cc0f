/*
 * Turns the selected question's answers into table rows and serves them to a Qt view. A
 * notification runs setup(), which wraps each answer in a bucket with its sorting objects, appends
 * "Other", sorts, and swaps the whole list in under a model reset. sort() reorders the held rows
 * in place and stores column and order, which the next setup() reuses. Both go through sortRows(),
 * which needs "Other" last on input and puts it back last; data(), flags() and setData() then know
 * that row by its position alone. Edits leave as signals and alter no row.
 */
#include "results/general/TWGeneralAnswerResultsViewModel.h"

#include "results/ResponsesAdapter.h"
#include "results/ResultsLog.h"

#include "notifications/NotificationCenter.h"
#include "widgets/TWColor.h"

#include <QFont>

#include <algorithm>

namespace {

// Gives the sign of a three-way comparison. Callers deal with equal values first, because false
// here means "after", not "tie".
int ordered(bool aFirst)
{
    return aFirst ? -1 : 1;
}

// A missing sorting object on either side counts as a tie, so the stable sort leaves the two rows
// in their incoming order.
int responseOrder(
    const TWGeneralAnswerResponseSortingAdapterPtr &a, const TWGeneralAnswerResponseSortingAdapterPtr &b)
{
    if (!a || !b)
        return 0;
    return TWGeneralAnswerResponseSortingAdapter::compare(*a, *b);
}

// The marker may stand anywhere in the text. A row without a text-sorting object counts as valid
// and is sorted with the others.
bool isInvalidRow(const TWGeneralAnswerAdaptersContainerPtr &row)
{
    return row && row->responseSortingAdapter()
        && row->responseSortingAdapter()->stringValue().contains(QLatin1String(kInvalidResponseMarker));
}

} // namespace

TWGeneralAnswerResultsViewModel::TWGeneralAnswerResultsViewModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    // The callback holds a bare this, so the registration must be gone before the object is. Until
    // a results model with a session is set, a notification leaves the rows as they are.
    NotificationCenter::defaultCenter().addObserver(this,
        QString::fromLatin1(kSetupGeneralAnswerResponsesNotification), nullptr,
        [this](const Notification &) { setup(); });
}

TWGeneralAnswerResultsViewModel::~TWGeneralAnswerResultsViewModel()
{
    qCDebug(lcKeloResults) << "general-answer view model released" << this;
    NotificationCenter::defaultCenter().removeObserver(this);
}

void TWGeneralAnswerResultsViewModel::setResultsModel(TWResultsViewModel *model)
{
    m_resultsModel = model;
}

// Clears the session on the results model itself, not just the pointer held here, so everything
// else using that results model loses the session too. The rows and question stay in place; later
// calls of setup() return early.
void TWGeneralAnswerResultsViewModel::cleanup()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    if (m_resultsModel)
        m_resultsModel->setPollingSessionModel(nullptr);
    m_resultsModel = nullptr;
}

// Rebuilds from scratch. Each early return keeps the previous rows and question, while a question
// without responses still yields a table holding just "Other".
void TWGeneralAnswerResultsViewModel::setup()
{
    if (!m_resultsModel || !m_resultsModel->pollingSessionModel())
        return;
    const TWResultsSessionSourcePtr session = m_resultsModel->pollingSessionModel();
    const qint64 index = m_resultsModel->selectedQuestionIndex();
    if (index < 0 || index >= qint64(session->sortedQuestions().size()))
        return;
    const KeloQuestionV5Ptr question = m_resultsModel->selectedQuestion();
    const uint16_t questionType = question ? question->questionType() : 0;
    const ResponsesAdapter adapter(question, session->scoreSettings());
    std::vector<TWGeneralAnswerAdaptersContainerPtr> rows;
    if (const JsonDictPtr responses = adapter.responses()) {
        rows.reserve(size_t(responses->size()) + 1);
        for (const QString &text : responses->keys()) {
            // The votes and percent objects share this row's text-sorting object, which settles
            // ties between equal votes or shares.
            auto bucket = std::make_shared<BucketedResponseAdapter>(adapter, text);
            auto responseSorting
                = std::make_shared<TWGeneralAnswerResponseSortingAdapter>(text, questionType);
            rows.push_back(std::make_shared<TWGeneralAnswerAdaptersContainer>(bucket, responseSorting,
                std::make_shared<TWGeneralAnswerVotesSortingAdapter>(bucket->responses(), responseSorting),
                std::make_shared<TWGeneralAnswerPercentSortingAdapter>(
                    bucket->percentValue(), responseSorting)));
        }
    }
    // The "Other" row's check box shows whether every unlisted answer counts as correct.
    rows.push_back(std::make_shared<TWGeneralAnswerAdaptersContainer>(
        std::make_shared<BucketedResponseAdapter>(adapter, question && question->correctAnswerOther())));
    // The service lists the answers by their text (11 before 2): every rebuild, on each new answer too,
    // keeps the table in the order shown.
    sortRows(rows, m_sortColumn, m_sortOrder);
    // Rows and question change together inside the reset, so a view reading the model afterwards
    // finds the question that belongs to the rows. The sort is already done by then, and the new
    // order needs no layout signals of its own.
    beginResetModel();
    m_responses = std::move(rows);
    m_question = question;
    endResetModel();
}

// The guard matters before the first setup(): with no rows the last index would be row -1, which
// is not a valid range.
void TWGeneralAnswerResultsViewModel::reload()
{
    if (!m_responses.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

// For votes and percent, "ascending" puts the larger value first: 5 votes against 3 gives -1, so
// the row with 5 leads. Equal values fall back to the response order.
int TWGeneralAnswerResultsViewModel::compareRows(
    const TWGeneralAnswerAdaptersContainer &a, const TWGeneralAnswerAdaptersContainer &b, int column)
{
    switch (column) {
    case ResponseColumn:
        return responseOrder(a.responseSortingAdapter(), b.responseSortingAdapter());
    case VotesColumn: {
        const auto &votesA = a.votesSortingAdapter();
        const auto &votesB = b.votesSortingAdapter();
        if (!votesA || !votesB)
            return 0;
        if (votesA->responses() != votesB->responses())
            return ordered(votesA->responses() > votesB->responses());
        return responseOrder(votesA->responseAdapter(), votesB->responseAdapter());
    }
    case PercentColumn: {
        const auto &percentA = a.percentSortingAdapter();
        const auto &percentB = b.percentSortingAdapter();
        if (!percentA || !percentB)
            return 0;
        const double valueA = percentA->percentValue();
        const double valueB = percentB->percentValue();
        // The comparison is exact, so two shares that differ only slightly are still ordered by
        // value and not by their text.
        if (valueA == valueB)
            return responseOrder(percentA->responseAdapter(), percentB->responseAdapter());
        return ordered(valueA > valueB);
    }
    default:
        return 0;
    }
}

void TWGeneralAnswerResultsViewModel::sortRows(
    std::vector<TWGeneralAnswerAdaptersContainerPtr> &rows, int column, Qt::SortOrder order)
{
    if (rows.empty())
        return;
    // Taken out before the split, so that "Other" is neither compared nor moved. The input must
    // therefore end with it; a list of answers alone would have its last answer pinned to the
    // bottom.
    const TWGeneralAnswerAdaptersContainerPtr other = rows.back();
    rows.pop_back();
    std::vector<TWGeneralAnswerAdaptersContainerPtr> invalid;
    std::vector<TWGeneralAnswerAdaptersContainerPtr> valid;
    valid.reserve(rows.size());
    for (const TWGeneralAnswerAdaptersContainerPtr &row : rows)
        (isInvalidRow(row) ? invalid : valid).push_back(row);
    // Flipping the sign instead of reversing the result keeps full ties in their incoming order
    // both ways. Descending votes turns the -1 for 5 against 3 into 1, so 3 comes first; the text
    // order among equal votes is reversed as well.
    const int direction = order == Qt::AscendingOrder ? 1 : -1;
    std::stable_sort(valid.begin(), valid.end(),
        [column, direction](
            const TWGeneralAnswerAdaptersContainerPtr &a, const TWGeneralAnswerAdaptersContainerPtr &b) {
            return direction * compareRows(*a, *b, column) < 0;
        });
    rows = std::move(valid);
    rows.insert(rows.end(), invalid.begin(), invalid.end());
    rows.push_back(other);
}

// Other columns, including -1 for no sort column, are ignored and leave the stored order
// unchanged.
void TWGeneralAnswerResultsViewModel::sort(int column, Qt::SortOrder order)
{
    if (column != ResponseColumn && column != VotesColumn && column != PercentColumn)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    // Must go out before the rows move: selection models react to it by saving their selection as
    // persistent indexes, which the next line then collects.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<TWGeneralAnswerAdaptersContainerPtr> previous = m_responses;
    sortRows(m_responses, column, order);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &old : before) {
        // Rows are matched by pointer, which works because sorting moves the same shared objects
        // around. If the row at 2 ends up at 0, an index (2, 1) becomes (0, 1), and the selection
        // follows its answer.
        const auto found = std::find(m_responses.begin(), m_responses.end(), previous[size_t(old.row())]);
        after.append(index(int(found - m_responses.begin()), old.column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// isValid() already rules out negative rows and columns; the upper bounds catch an index kept from
// a longer list.
bool TWGeneralAnswerResultsViewModel::isRowIndex(const QModelIndex &index) const
{
    return index.isValid() && index.model() == this && index.row() < rowCount()
        && index.column() < ColumnCount;
}

int TWGeneralAnswerResultsViewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_responses.size());
}

int TWGeneralAnswerResultsViewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TWGeneralAnswerResultsViewModel::data(const QModelIndex &index, int role) const
{
    if (!isRowIndex(index))
        return {};
    const int row = index.row();
    const BucketedResponseAdapter *bucket = m_responses[size_t(row)]->bucketedResponseAdapter().get();
    if (!bucket)
        return {};
    const bool other = isOtherRow(row);
    // Answered before the column is looked at, so the background covers the whole "Other" row.
    if (role == Qt::BackgroundRole)
        return other ? QVariant(TWColor::keloPollingCourseOptionsBackground()) : QVariant();
    switch (index.column()) {
    case CheckmarkColumn:
        // For "Other" the box reflects the flag given to its bucket in setup(); for an answer it
        // reflects whether that answer is correct.
        if (role == Qt::CheckStateRole)
            return (other ? bucket->isOther() : bucket->isCorrect()) ? Qt::Checked : Qt::Unchecked;
        return {};
    case ResponseColumn:
        if (role == Qt::DisplayRole)
            return other ? QString::fromLatin1(kOtherResponseText) : bucket->response();
        if (role == Qt::FontRole && other) {
            // Size 13 in the desktop's own units, which are pixels here.
            QFont font(QStringLiteral("Helvetica Neue"));
            font.setPixelSize(13);
            font.setItalic(true);
            return font;
        }
        return {};
    case VotesColumn:
        return role == Qt::DisplayRole && !other ? QVariant(QString::number(bucket->responses()))
                                                 : QVariant();
    case PercentColumn:
        return role == Qt::DisplayRole && !other ? QVariant(bucket->percentString()) : QVariant();
    case PointsColumn:
        // The edit role returns the same text as the display role, so an editor opens with the
        // score shown.
        return (role == Qt::DisplayRole || role == Qt::EditRole) && !other ? QVariant(bucket->scoreString())
                                                                           : QVariant();
    default:
        return {};
    }
}

QVariant TWGeneralAnswerResultsViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case CheckmarkColumn:
        return QString();
    case ResponseColumn:
        return QStringLiteral("Response");
    case VotesColumn:
        return QStringLiteral("Votes");
    case PercentColumn:
        return QStringLiteral("Percent");
    case PointsColumn:
        return QStringLiteral("Points");
    default:
        return {};
    }
}

Qt::ItemFlags TWGeneralAnswerResultsViewModel::flags(const QModelIndex &index) const
{
    if (!isRowIndex(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == CheckmarkColumn)
        flags |= Qt::ItemIsUserCheckable;
    // "Other" can be checked but has no points of its own to edit.
    if (index.column() == PointsColumn && !isOtherRow(index.row()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

// Returns false even after emitting, since no stored value has changed and no dataChanged follows.
// The new state appears once setup() has rebuilt the rows.
bool TWGeneralAnswerResultsViewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!isRowIndex(index))
        return false;
    if (index.column() == CheckmarkColumn && role == Qt::CheckStateRole)
        emit checkmarkToggled(index.row());
    else if (index.column() == PointsColumn && role == Qt::EditRole && !isOtherRow(index.row()))
        emit pointsEdited(index.row(), value.toString());
    return false;
}
