#include "results/general/TWGeneralAnswerResultsViewController.h"

#include "results/ResultsLog.h"

#include "notifications/NotificationCenter.h"
#include "widgets/TWNumericFieldCheck.h"
#include "widgets/TWNumericInputFormatter.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <tuple>
#include <utility>

namespace {

// Points entries are taken as typed or refused whole, with the reason under the entry (a refused entry is
// not committed: the points stay as stored). The view's own filter on the editor runs before the field's
// check and would eat Return, or close the editor on focus-out, with no word; a refused entry instead keeps
// its editor open, with the reason under it, until it is mended or Escape gives the stored points back.
class PointsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(
        QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *field = qobject_cast<QLineEdit *>(editor)) {
            TWNumericFieldCheck::attach(
                field, TWNumericInputFormatter::questionPointsControlFormatter(field));
            m_editor = field;
            m_editorRow = rowKey(index);
            m_viewport = parent;
            // A click on another row or cell would close the entry (the view commits, which a refused entry
            // does not, and drops the editor): the view's clicks are watched while an entry is open.
            parent->installEventFilter(const_cast<PointsDelegate *>(this));
        }
        return editor;
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (refuses(editor))
            return;
        QStyledItemDelegate::setModelData(editor, model, index);
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // Answers arriving reload the table while an entry is open: what was typed stays until it is taken
        // or given up.
        if (auto *field = qobject_cast<QLineEdit *>(editor); field && field->isModified())
            return;
        QStyledItemDelegate::setEditorData(editor, index);
    }

    // The open entry, when it holds what the instructor typed (not yet taken, or refused), and the answer of
    // its row.
    std::optional<std::pair<QPointer<QLineEdit>, QString>> typedEntry() const
    {
        if (!m_editor || !m_editor->isVisible() || !m_editor->isModified())
            return std::nullopt;
        return std::make_pair(m_editor, m_editorRow);
    }
    // Which answer a row shows.
    static QString rowKey(const QModelIndex &index)
    {
        return index.siblingAtColumn(TWGeneralAnswerResultsViewModel::ResponseColumn).data().toString();
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // The view's own events are the view's: only a click may be held.
        if (object == m_viewport)
            return holdsClick(event);
        auto *field = qobject_cast<QLineEdit *>(object);
        if (field && TWNumericFieldCheck::of(field)) {
            const bool commits = event->type() == QEvent::FocusOut
                || (event->type() == QEvent::KeyPress
                    && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return
                        || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter
                        || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab
                        || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Backtab));
            if (commits && refuses(field)) {
                // Said on the next turn of the loop after a focus change, once the focus has settled.
                if (event->type() == QEvent::FocusOut) {
                    QPointer<QLineEdit> held(field);
                    QTimer::singleShot(0, field, [held] {
                        if (TWNumericFieldCheck *check = held ? TWNumericFieldCheck::of(held) : nullptr)
                            check->check();
                    });
                } else
                    TWNumericFieldCheck::of(field)->check();
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    // A click in the view while the open entry is refused is held: the entry stays, as typed, with its reason
    // and the focus, until it is mended or Escape gives the stored points back.
    bool holdsClick(QEvent *event) const
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease
            && type != QEvent::MouseButtonDblClick)
            return false;
        if (!m_editor || !m_editor->isVisible() || !refuses(m_editor))
            return false;
        m_editor->setFocus();
        if (TWNumericFieldCheck *check = TWNumericFieldCheck::of(m_editor))
            check->check();
        return true;
    }

    static bool refuses(QWidget *editor)
    {
        const TWNumericFieldCheck *check = TWNumericFieldCheck::of(qobject_cast<QLineEdit *>(editor));
        return check && check->refuses();
    }

    mutable QPointer<QLineEdit> m_editor;
    mutable QString m_editorRow;
    mutable QPointer<QWidget> m_viewport;
};

// The points an entry stands for, read as its field reads them.
double pointsOf(const QString &text)
{
    const std::unique_ptr<TWNumericInputFormatter> reader(
        TWNumericInputFormatter::questionPointsControlFormatter());
    return reader->getObjectValue(text).value_or(0.0);
}

} // namespace

TWGeneralAnswerResultsViewController::TWGeneralAnswerResultsViewController(QWidget *parent)
    : QWidget(parent)
    , m_model(new TWGeneralAnswerResultsViewModel(this))
{
    connect(m_model, &TWGeneralAnswerResultsViewModel::checkmarkToggled, this,
        &TWGeneralAnswerResultsViewController::checkmarkPressed);
    connect(m_model, &TWGeneralAnswerResultsViewModel::pointsEdited, this,
        &TWGeneralAnswerResultsViewController::controlTextDidEndEditing);
}

TWGeneralAnswerResultsViewController::~TWGeneralAnswerResultsViewController()
{
    qCDebug(lcKeloResults) << "general-answer results view released" << this;
    removeObservers();
}

void TWGeneralAnswerResultsViewController::loadView()
{
    if (m_tableView)
        return;
    qCDebug(lcKeloResults) << "general-answer results view loaded" << this;
    m_tableView = new QTableView(this);
    m_tableView->setModel(m_model);
    auto *points = new PointsDelegate(m_tableView);
    m_tableView->setItemDelegateForColumn(TWGeneralAnswerResultsViewModel::PointsColumn, points);
    // Each new answer rebuilds the rows (in the order shown), which closes the open entry: what was typed in
    // it opens again, as typed, on the row of the same answer of the same question (another question's table
    // takes nothing typed for this one).
    struct TypedEntry {
        QString row;
        QString text;
        bool focused = false;
        KeloQuestionV5Ptr question;
    };
    auto typed = std::make_shared<std::optional<TypedEntry>>();
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this, points, typed] {
        typed->reset();
        if (const auto entry = points->typedEntry())
            *typed = TypedEntry { entry->second, entry->first->text(), entry->first->hasFocus(),
                m_model->question() };
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this, typed] {
        if (!*typed || !m_tableView)
            return;
        const TypedEntry entry = **typed;
        typed->reset();
        if (!TWResultsViewModel::isSameQuestion(entry.question, m_model->question()))
            return;
        const QString &row = entry.row;
        const QString &text = entry.text;
        const bool focused = entry.focused;
        for (int r = 0; r < m_model->rowCount(); ++r) {
            const QModelIndex cell = m_model->index(r, TWGeneralAnswerResultsViewModel::PointsColumn);
            if (PointsDelegate::rowKey(cell) != row)
                continue;
            m_tableView->setCurrentIndex(cell);
            m_tableView->edit(cell);
            auto *editor = qobject_cast<QLineEdit *>(m_tableView->indexWidget(cell));
            if (!editor)
                return;
            editor->setText(text);
            editor->setModified(true);
            if (focused)
                editor->setFocus();
            if (TWNumericFieldCheck *check = TWNumericFieldCheck::of(editor); check && check->messageLabel())
                check->check();
            return;
        }
    });
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
        | QAbstractItemView::EditKeyPressed);
    m_tableView->verticalHeader()->hide();
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_tableView->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tableView->setWordWrap(true);
    QHeaderView *header = m_tableView->horizontalHeader();
    header->setSectionResizeMode(TWGeneralAnswerResultsViewModel::CheckmarkColumn, QHeaderView::Fixed);
    header->resizeSection(TWGeneralAnswerResultsViewModel::CheckmarkColumn, 32);
    header->setSectionResizeMode(TWGeneralAnswerResultsViewModel::ResponseColumn, QHeaderView::Stretch);
    header->setSortIndicator(m_model->sortColumn(), m_model->sortOrder());
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sortIndicatorChanged, m_model,
        [this](int column, Qt::SortOrder order) { m_model->sort(column, order); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);
    createObservers();
}

void TWGeneralAnswerResultsViewController::createObservers()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, QString::fromLatin1(kReloadGeneralAnswerTableNotification), nullptr,
        [this](const Notification &) { m_model->reload(); });
    center.addObserver(this, QString::fromLatin1(kMoveHighlightRightForTableViewNotification), nullptr,
        [this](const Notification &) { moveHighlightRight(); });
    center.addObserver(this, QString::fromLatin1(kMoveHighlightLeftForTableViewNotification), nullptr,
        [this](const Notification &) { moveHighlightLeft(); });
    if (TWResultsViewModel *results = m_model->resultsModel())
        m_scoreFieldsObservation = observe(
            results, QStringLiteral("isGeneralAnswerScoreFieldsHidden"),
            [this](const KeyValueChange &change) {
                if (change.hasNewValue() && m_tableView)
                    m_tableView->setColumnHidden(
                        TWGeneralAnswerResultsViewModel::PointsColumn, change.newValue.toBool());
            },
            ObservingOption::New | ObservingOption::Initial, this);
}

void TWGeneralAnswerResultsViewController::removeObservers()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    m_scoreFieldsObservation.unobserve();
}

void TWGeneralAnswerResultsViewController::cleanup()
{
    removeObservers();
    m_model->cleanup();
}

void TWGeneralAnswerResultsViewController::checkmarkPressed(int row)
{
    const auto &rows = m_model->responses();
    TWResultsViewModel *results = m_model->resultsModel();
    if (!results || row < 0 || row >= int(rows.size()))
        return;
    // The rows' question, wherever the session holds it now.
    const std::optional<qint64> index = results->indexOfQuestion(m_model->question());
    if (!index)
        return;
    const bool other = row == int(rows.size()) - 1;
    const QString response = other ? QString::fromLatin1(kOtherResponseText)
                                   : rows[size_t(row)]->bucketedResponseAdapter()->response();
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(other ? kToggleResponseOtherNotification : kToggleCorrectResponseNotification),
        this,
        { { QString::fromLatin1(kQuestionIndexKey), QVariant::fromValue(*index) },
            { QString::fromLatin1(kResponseKey), response } });
}

void TWGeneralAnswerResultsViewController::controlTextDidEndEditing(int row, const QString &text)
{
    const auto &rows = m_model->responses();
    TWResultsViewModel *results = m_model->resultsModel();
    if (!results || row < 0 || row >= int(rows.size()) - 1)
        return;
    // For the question whose answer the entry was typed for: the window may show another by the time the
    // entry ends (a question of another kind hides the table, which ends it), and a deleted one takes
    // nothing.
    const std::optional<qint64> index = results->indexOfQuestion(m_model->question());
    if (!index)
        return;
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kScoreResponseNotification), this,
        { { QString::fromLatin1(kQuestionIndexKey), QVariant::fromValue(*index) },
            { QString::fromLatin1(kScoreKey), pointsOf(text) },
            { QString::fromLatin1(kResponseKey),
                rows[size_t(row)]->bucketedResponseAdapter()->response() } });
}

int TWGeneralAnswerResultsViewController::answerCount() const
{
    TWResultsViewModel *results = m_model->resultsModel();
    const KeloQuestionV5Ptr question = results ? results->selectedQuestion() : nullptr;
    return question && question->questionAnswerBuckets() ? int(question->questionAnswerBuckets()->size()) : 0;
}

int TWGeneralAnswerResultsViewController::selectedRow() const
{
    if (!m_tableView || !m_tableView->selectionModel())
        return -1;
    const QModelIndexList rows = m_tableView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TWGeneralAnswerResultsViewController::selectRow(int row)
{
    if (!m_tableView)
        return;
    if (row < 0 || row >= m_model->rowCount())
        m_tableView->clearSelection();
    else
        m_tableView->selectRow(row);
}

void TWGeneralAnswerResultsViewController::moveHighlightRight()
{
    const int next = selectedRow() + 1;
    selectRow(next > answerCount() ? -1 : next);
}

void TWGeneralAnswerResultsViewController::moveHighlightLeft()
{
    const int selected = selectedRow();
    selectRow(selected < 0 ? answerCount() : selected - 1);
}
