// The pick list's and the title bar's entries in the screenshot gallery: the institution suggestions under
// a search field (a few, and more than fit, scrolled), and a window's title bar with and without a title.
#include "widgets/TWColoredView.h"
#include "widgets/TWScrollListViewController.h"
#include "widgets/TWWindowTitleViewController.h"

#include "gallery/GalleryText.h"
#include "gallery/ScreenGallery.h"

#include <QLineEdit>

namespace {

// Defined above the registrations because statics of one source file are built in the order they
// are written, so the names exist before the entries that read them.
const QStringList kInstitutions
    = { QStringLiteral("University of Aberdeen"), QStringLiteral("Aalto University"),
          QStringLiteral("Aarhus University"), QStringLiteral("Abertay University"),
          QStringLiteral("Aberystwyth University"), QStringLiteral("Abo Akademi University"),
          QStringLiteral("Academy of Fine Arts Vienna"), QStringLiteral("Adam Mickiewicz University"),
          QStringLiteral("Adelphi University"), QStringLiteral("Agder University College"),
          QStringLiteral("Agnes Scott College"), QStringLiteral("Alabama State University"),
          QStringLiteral("Albion College"), QStringLiteral("Alfred University") };

// The list lives as long as the window showing it.
class PickListPane : public TWColoredView {
public:
    explicit PickListPane(const QStringList &values)
    {
        updateBackgroundColor(Qt::white);
        setFixedSize(360, 360);
        auto *field = new QLineEdit(QStringLiteral("A"), this);
        field->setGeometry(10, 10, 340, 26);
        auto *host = new QWidget(this);
        host->setGeometry(10, 40, 340, 310);
        m_list.view()->setParent(host);
        QStringList names;
        for (const QString &value : values)
            names << GalleryText::outside(value);
        // The model is filled first, then the table reloaded, and only then the selection moved,
        // so that the steps below go over rows already loaded.
        m_list.model().setupWithValuesInArray(names);
        m_list.reloadTable();
        // Three steps fit even the shorter entry's five rows, whether a fresh list starts with its
        // first row selected or with none.
        for (int step = 0; step < 3; ++step)
            m_list.incrementSelection();
    }

private:
    // The last two numbers repeat the host's size, 340 by 310, and should change with it. As a
    // member, the controller is destroyed before the QWidget base deletes the child widgets, so
    // host still exists at that point.
    TWScrollListViewController m_list { 13, 22, 12, 340, 310 };
};

std::unique_ptr<QWidget> titleBar(const QString &title)
{
    auto pane = std::make_unique<TWColoredView>();
    pane->updateBackgroundColor(Qt::white);
    pane->setFixedSize(320, 80);
    auto *controller = new TWWindowTitleViewController(title, nullptr, pane.get());
    controller->view()->setParent(pane.get());
    // Set after the view has its parent, because a child's geometry is relative to it: the bar
    // takes the full width of 320 and the top 24 of the pane's 80.
    controller->view()->setGeometry(0, 0, 320, 24);
    return pane;
}

// mid(0, 5) copies the first five names, from University of Aberdeen to Aberystwyth University;
// the next entry passes all fourteen.
const ScreenGallery::Registration fewRows(QStringLiteral("TWScrollListView"), QStringLiteral("five-rows"),
    [] { return std::make_unique<PickListPane>(kInstitutions.mid(0, 5)); });
const ScreenGallery::Registration manyRows(QStringLiteral("TWScrollListView"),
    QStringLiteral("more-than-fit"), [] { return std::make_unique<PickListPane>(kInstitutions); });
const ScreenGallery::Registration titled(QStringLiteral("TWWindowTitleView"), QStringLiteral("attendees"),
    [] { return titleBar(QStringLiteral("Attendees")); });
const ScreenGallery::Registration untitled(
    QStringLiteral("TWWindowTitleView"), QStringLiteral("no-title"), [] { return titleBar(QString()); });

} // namespace
