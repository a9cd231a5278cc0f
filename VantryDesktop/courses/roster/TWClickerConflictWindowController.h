#pragma once
// The window that names who gets the credit for a clicker id that several students of a course claim, and
// lists them: the claimants with a warning icon, the owner without. Modal for the application; OK closes it.

#include "courses/roster/TWClickerConflictViewModel.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;

class TWClickerConflictWindowController : public QWidget {
    Q_OBJECT
public:
    enum Column { NameColumn, ConflictColumn };

    // The window's layout leaves this much height for the sentence; the window fits itself to what it needs.
    static constexpr int kDescriptionHeight = 101;

    explicit TWClickerConflictWindowController(
        std::unique_ptr<TWClickerConflictViewModel> viewModel, QWidget *parent = nullptr);
    ~TWClickerConflictWindowController() override;

    TWClickerConflictViewModel *viewModel() const { return m_viewModel.get(); }
    QLabel *conflictDescription() const { return m_conflictDescription; }
    QTableWidget *tableView() const { return m_tableView; }
    QWidget *scrollView() const;
    QPushButton *okButton() const { return m_okButton; }

    // Fills the table from the view model's rows, writes the sentence and fits the window to it. Once.
    void setup();
    // Sets it up and shows it modal for the application; returns at once.
    void runModal();
    // The height the window gave up to the sentence's fit (negative: it grew).
    int heightDelta() const { return m_heightDelta; }
    // Sorts the rows by the name column, as a click on its header does.
    void sortByName(Qt::SortOrder order);

    void okPressed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void reloadTable();

    std::unique_ptr<TWClickerConflictViewModel> m_viewModel;
    QLabel *m_conflictDescription = nullptr;
    QTableWidget *m_tableView = nullptr;
    QPushButton *m_okButton = nullptr;
    bool m_isSetUp = false;
    int m_heightDelta = 0;
};
