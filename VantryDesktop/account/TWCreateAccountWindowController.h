#pragma once
// The account-creation window: the form (institution picked from the search list under its field, names,
// e-mail, password twice, optional remote ID, the terms), its one message and field marks, and the
// overlay while the account is created. It closes once the new account's profile is in; whoever opened it
// learns the profile (or none, after Cancel or the close button) as it closes.

#include "account/TWCreateAccountViewModel.h"
#include "records/KeloProfileV2.h"
#include "widgets/TWScrollListViewController.h"

#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class TWDependencyResolver;
class TWProgressIndicatorView;
namespace Ui {
class TWCreateAccountWindow;
}

// Seconds from the last keystroke in the institution field to the search.
inline constexpr double INSTITUTION_SEARCH_DELAY = 0.25;
// The pages behind the form's links, on the service's web site.
inline constexpr char kInstitutionRequestPath[] = "institution-request";
inline constexpr char kFindClickerIdPath[] = "find-clicker-id";

class TWCreateAccountWindowController : public QDialog, public TWScrollListViewDelegate {
    Q_OBJECT
public:
    explicit TWCreateAccountWindowController(TWDependencyResolver &resolver, QWidget *parent = nullptr);
    ~TWCreateAccountWindowController() override;

    TWCreateAccountViewModel *model() const { return m_model.get(); }
    TWScrollListViewController *institutionListViewController() const { return m_list.get(); }
    QWidget *institutionSearchListViewContainer() const { return m_institutionSearchListViewContainer; }
    bool isInstitutionSearchPending() const { return m_searchTimer.isActive(); }

    // Called once as the window closes, with the new account's profile when there is one.
    void setOnClose(std::function<void(const KeloProfileV2Ptr &)> onClose) { m_onClose = std::move(onClose); }

    void create();
    void institutionSearch();

    // TWScrollListViewDelegate
    void scrollListViewRowWasClicked(const QString &value) override;
    void scrollListViewHeightDidResize(double height) override;

    // A web site page of the service: the instructor web application's host with the path.
    static QUrl sitePage(const TWDependencyResolver &resolver, const char *path);

public slots:
    // Escape closes the window as Cancel does.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindControls();
    void addLinks();
    void controlTextDidChange(QLineEdit *field, const QString &text);
    void updateFromModel();
    void showInstitutionList(bool shown);
    QLabel *errorMark(TWCreateAccountViewModel::Field field) const;

    TWDependencyResolver &m_resolver;
    std::unique_ptr<Ui::TWCreateAccountWindow> m_ui;
    std::unique_ptr<TWCreateAccountViewModel> m_model;
    std::unique_ptr<TWScrollListViewController> m_list;
    QWidget *m_institutionSearchListViewContainer = nullptr;
    TWProgressIndicatorView *m_progressView = nullptr;
    QTimer m_searchTimer;
    std::function<void(const KeloProfileV2Ptr &)> m_onClose;
    bool m_closed = false;
};
