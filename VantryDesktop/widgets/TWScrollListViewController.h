#pragma once
// The scroll pick list under a text field: a short list of texts, growing downward from its top edge as
// rows arrive (up to its maximum, then scrolling), from which the user picks one with the mouse, or with the
// arrow and Return keys that the field's window routes here while typing goes on in the field.
//
// The caller creates it, sets the delegate, adds view() to a host view, and for each new set of texts calls
// model().setupWithValuesInArray() and reloadTable().

#include "widgets/TWScrollListViewModel.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <memory>

class QFrame;
class QKeyEvent;
class QTableWidget;

class TWScrollListViewDelegate {
public:
    virtual ~TWScrollListViewDelegate() = default;
    // The user chose this row's text.
    virtual void scrollListViewRowWasClicked(const QString &value) = 0;
    // The list's new height.
    virtual void scrollListViewHeightDidResize(double height) { Q_UNUSED(height); }
};

// The row's cell: its text.
class TableCellView : public QWidget {
    Q_OBJECT
public:
    explicit TableCellView(QWidget *parent = nullptr);
    QLabel *label() const { return m_label; }

private:
    QLabel *m_label = nullptr;
};

class TWScrollListViewController : public QObject {
    Q_OBJECT
public:
    // The layout's own sizes, kept where a frame size is 0, and the table's spacing between rows.
    static constexpr QSize kLayoutSize { 300, 300 };
    static constexpr QSize kIntercellSpacing { 3, 2 };

    // The model's initial values.
    explicit TWScrollListViewController(QObject *parent = nullptr);
    // Stores text size, row height, maximum rows and the frame's width and height in the model.
    TWScrollListViewController(qint64 textSize, qint64 rowHeight, qint64 maxRows, qint64 frameWidth,
        qint64 frameHeight, QObject *parent = nullptr);
    ~TWScrollListViewController() override;

    TWScrollListViewModel &model() { return *m_model; }
    // Not owned: the owner clears it before it goes.
    TWScrollListViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(TWScrollListViewDelegate *delegate) { m_delegate = delegate; }

    // Built with its sizes on first use; the caller adds it to its host view, which then owns it.
    QWidget *view();
    QFrame *scrollViewBorderView() const { return m_scrollViewBorderView; }
    QWidget *scrollView() const { return m_scrollView; }
    QTableWidget *tableView() const { return m_tableView; }
    // -1 when no row is selected.
    int selectedRow() const;

    // Shows the model's rows, selects the first and sizes the list.
    void reloadTable();
    void incrementSelection();
    void decrementSelection();
    // Reports the selected row, as Return does.
    void selectCurrentRow();
    // A key pressed in the field the list hangs from: the arrows move the selection, Return picks the row
    // while the list shows, and Tab stays in the field while it shows. True when the key was taken.
    bool handleFieldKey(const QKeyEvent &event, bool listShown);
    // Sizes the list to its rows, against the top edge of the view, and tells the delegate the height.
    void resize();
    // Reports the selected row's text to the delegate; nothing when no row is selected.
    void rowWasClicked();

private:
    void loadView();
    void selectRow(int row);
    int tableRowHeight() const;

    std::unique_ptr<TWScrollListViewModel> m_model;
    TWScrollListViewDelegate *m_delegate = nullptr;
    QPointer<QWidget> m_view;
    QFrame *m_scrollViewBorderView = nullptr;
    QWidget *m_scrollView = nullptr;
    QTableWidget *m_tableView = nullptr;
};
