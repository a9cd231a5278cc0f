#include "results/target/TWTargetResultsTableViewController.h"

#include "results/ResultsLog.h"
#include "results/TargetResponsesAdapter.h"

#include "notifications/NotificationCenter.h"
#include "widgets/TWDetachFields.h"
#include "widgets/TWIndexTextField.h"
#include "widgets/TWNumericFieldCheck.h"
#include "widgets/TWNumericInputFormatter.h"
#include "widgets/TWUnsavedTextRegistry.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

TWTargetResultsTableViewController::TWTargetResultsTableViewController(QWidget *parent)
    : QWidget(parent)
    , m_model(new TWTargetResultsTableViewModel(this))
{
}

TWTargetResultsTableViewController::~TWTargetResultsTableViewController()
{
    qCDebug(lcKeloResults) << "target results table released" << this;
    removeObservers();
    TWDetachFields::from(this, this);
}

void TWTargetResultsTableViewController::loadView()
{
    if (m_tableView)
        return;
    qCDebug(lcKeloResults) << "target results table view loaded" << this;
    m_pointsFormatter = TWNumericInputFormatter::questionPointsControlFormatter(this);
    m_tableView = new QTableWidget(0, ColumnCount, this);
    m_tableView->setHorizontalHeaderLabels({ tr("Response"), tr("Votes"), tr("Percent"), tr("Points") });
    m_tableView->verticalHeader()->hide();
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_tableView->horizontalHeader()->setSectionsClickable(true);
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_tableView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_tableView->horizontalHeader()->setSortIndicatorShown(true);
    connect(m_tableView->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
        [this](int column, Qt::SortOrder order) { headerSorted(column, order); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);
    createObservers();
}

void TWTargetResultsTableViewController::createObservers()
{
    NotificationCenter::defaultCenter().addObserver(this,
        QString::fromLatin1(kUpdateTargetResultsNotification), nullptr,
        [this](const Notification &) { updateTargetResults(); });
    if (TWResultsViewModel *results = m_model->resultsModel())
        m_scoreFieldsObservation = observe(
            results, QStringLiteral("isGeneralAnswerScoreFieldsHidden"),
            [this](const KeyValueChange &change) {
                if (change.hasNewValue() && m_tableView)
                    m_tableView->setColumnHidden(PointsColumn, change.newValue.toBool());
            },
            ObservingOption::New | ObservingOption::Initial, this);
}

void TWTargetResultsTableViewController::removeObservers()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    m_scoreFieldsObservation.unobserve();
}

void TWTargetResultsTableViewController::cleanup()
{
    removeObservers();
    m_model->cleanup();
}

void TWTargetResultsTableViewController::updateTargetResults()
{
    // While an entry is open, votes arriving must not move its category to another row: the field would
    // then show another category's points and the typed text would be lost unsent, nothing asked. The rows
    // stay where they are until the entry ends; the instructor's order comes back at the next rebuild.
    QStringList shown;
    if (hasOpenEntry())
        for (int row = 0; row < m_tableView->rowCount(); ++row)
            if (const TWIndexTextField *field = pointsField(row))
                shown << field->objectName();
    m_model->setup();
    if (!shown.isEmpty()) {
        const auto place = [&shown](const TWTargetResultsTableAdapterPtr &row) {
            const qsizetype at = shown.indexOf(row->identifier());
            return at < 0 ? shown.size() : at;
        };
        QList<TWTargetResultsTableAdapterPtr> &rows = m_model->responses();
        std::stable_sort(
            rows.begin(), rows.end(), [&place](const auto &a, const auto &b) { return place(a) < place(b); });
    } else if (m_sortColumn >= 0) {
        // A rebuild keeps the order the instructor chose.
        sortRows(m_model->responses(), m_sortColumn, m_sortOrder);
    }
    reloadData();
}

bool TWTargetResultsTableViewController::hasOpenEntry() const
{
    if (!m_tableView)
        return false;
    for (int row = 0; row < m_tableView->rowCount(); ++row) {
        const TWIndexTextField *field = pointsField(row);
        if (!field)
            continue;
        const TWNumericFieldCheck *check = TWNumericFieldCheck::of(field);
        if (field->isModified() || (check && check->refuses()))
            return true;
    }
    return false;
}

TWIndexTextField *TWTargetResultsTableViewController::pointsField(int row) const
{
    return m_tableView ? qobject_cast<TWIndexTextField *>(m_tableView->cellWidget(row, PointsColumn))
                       : nullptr;
}

void TWTargetResultsTableViewController::reloadData()
{
    if (!m_tableView)
        return;
    const QList<TWTargetResultsTableAdapterPtr> &rows = m_model->responses();
    const TWResultsViewModel *results = m_model->resultsModel();
    const KeloQuestionV5Ptr question = results ? results->selectedQuestion() : KeloQuestionV5Ptr();
    const bool sameQuestion = TWResultsViewModel::isSameQuestion(question, m_fieldsQuestion);
    m_fieldsQuestion = question;
    m_tableView->setRowCount(int(rows.size()));
    for (int row = 0; row < int(rows.size()); ++row) {
        const TWTargetResultsTableAdapterPtr &adapter = rows[row];
        const auto text = [](const QString &value) {
            auto *item = new QTableWidgetItem(value);
            item->setTextAlignment(Qt::AlignCenter);
            return item;
        };
        m_tableView->setItem(row, ResponseColumn, text(adapter->response()));
        m_tableView->setItem(row, VotesColumn, text(QString::number(adapter->votes())));
        m_tableView->setItem(row, PercentColumn, text(adapter->percent()));
        // A field is kept across rebuilds: a rebuild can run from inside its own end-of-editing signal.
        TWIndexTextField *field = pointsField(row);
        if (!field) {
            field = new TWIndexTextField;
            TWNumericFieldCheck::attach(field, m_pointsFormatter);
            field->setAlignment(Qt::AlignCenter);
            field->setFrame(false);
            field->setFocusPolicy(Qt::ClickFocus);
            connect(
                field, &QLineEdit::editingFinished, this, [this, field] { controlTextDidEndEditing(field); });
            m_tableView->setCellWidget(row, PointsColumn, field);
        }
        // An entry typed and not yet taken (or refused, with its reason shown) stays as typed while answers
        // arriving reload the table; it goes once it is taken, or once its row shows another category or
        // question.
        if (!sameQuestion || !field->isModified() || field->objectName() != adapter->identifier())
            field->setText(m_pointsFormatter->stringFromNumber(adapter->points()));
        field->setRow(row);
        field->setObjectName(adapter->identifier());
    }
}

void TWTargetResultsTableViewController::headerSorted(int column, Qt::SortOrder order)
{
    // The rows change places under the points fields, which then edit another category: the entry open in
    // one is taken or asked about first, as any other move of the window; staying keeps the order. An order
    // that leaves every row where it is moves nothing.
    QList<TWTargetResultsTableAdapterPtr> sorted = m_model->responses();
    sortRows(sorted, column, order);
    if (sorted == m_model->responses()) {
        m_sortColumn = column;
        m_sortOrder = order;
        return;
    }
    const QPointer<TWTargetResultsTableViewController> alive(this);
    const bool leave = TWUnsavedTextRegistry::mayLeave(window());
    // The window may have gone while the question was up.
    if (!alive || !m_tableView)
        return;
    if (!leave) {
        const QSignalBlocker blocker(m_tableView->horizontalHeader());
        m_tableView->horizontalHeader()->setSortIndicator(m_sortColumn, m_sortOrder);
        return;
    }
    sortByColumn(column, order);
}

void TWTargetResultsTableViewController::sortByColumn(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    sortRows(m_model->responses(), column, order);
    reloadData();
}

void TWTargetResultsTableViewController::sortRows(
    QList<TWTargetResultsTableAdapterPtr> &rows, int column, Qt::SortOrder order)
{
    const auto key = [column](const TWTargetResultsTableAdapterPtr &row) -> QVariant {
        switch (column) {
        case VotesColumn:
            return row->votes();
        case PercentColumn:
            return row->percent().toDouble();
        case PointsColumn:
            return row->points();
        default:
            return row->response();
        }
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const auto &a, const auto &b) {
        const QPartialOrdering ordering = QVariant::compare(key(a), key(b));
        return order == Qt::AscendingOrder ? ordering == QPartialOrdering::Less
                                           : ordering == QPartialOrdering::Greater;
    });
}

void TWTargetResultsTableViewController::controlTextDidEndEditing(TWIndexTextField *field)
{
    TWResultsViewModel *results = m_model->resultsModel();
    if (!field || !results || !results->pollingSessionModel() || !m_pointsFormatter)
        return;
    const int row = int(field->row());
    const QList<TWTargetResultsTableAdapterPtr> &rows = m_model->responses();
    const TWTargetResultsTableAdapterPtr shown = row >= 0 && row < rows.size() ? rows[row] : nullptr;
    const QString text = field->text().trimmed();
    const std::optional<double> entered
        = text.isEmpty() ? std::nullopt : m_pointsFormatter->numberFromString(text);
    if (!entered) {
        // The score map needs a number for every category: an empty entry changes nothing.
        if (shown)
            field->setText(m_pointsFormatter->stringFromNumber(shown->points()));
        return;
    }
    // For the question the fields show, which the window may have left meanwhile (a question deleted: the
    // table hiding ends the entry): never for the one shown now, nothing for one deleted.
    const std::optional<qint64> index = results->indexOfQuestion(m_fieldsQuestion);
    if (!index)
        return;
    const TargetResponsesAdapter adapter(m_fieldsQuestion, results->pollingSessionModel()->scoreSettings());
    double ungraded = adapter.ungradedScore();
    double correct = adapter.correctScore();
    double incorrect = adapter.incorrectScore();
    const QString identifier = field->objectName();
    if (identifier == QLatin1String(kTargetScoreUngradedKey))
        ungraded = *entered;
    else if (identifier == QLatin1String(kTargetScoreCorrectKey))
        correct = *entered;
    else if (identifier == QLatin1String(kTargetScoreIncorrectKey))
        incorrect = *entered;
    // Taken: the stored points show from the next reload on.
    field->setModified(false);
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kScoreTargetResponseNotification), this,
        { { QString::fromLatin1(kQuestionIndexKey), QVariant::fromValue(*index) },
            { QString::fromLatin1(kScoresKey),
                QVariantMap { { QString::fromLatin1(kTargetScoreUngradedKey), ungraded },
                    { QString::fromLatin1(kTargetScoreCorrectKey), correct },
                    { QString::fromLatin1(kTargetScoreIncorrectKey), incorrect } } } });
}
