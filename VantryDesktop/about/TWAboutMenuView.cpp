/*
 * Builds the whole panel in the constructor, working down from the icon: each row's frame is
 * computed from the one above, so moving one row moves all those below it. The texts are read from
 * the model once, during construction, so a later change would not show. A click runs through the
 * link's lambda to one of three handlers, which only post a notification; opening the page is left
 * to whoever observes it.
 */
#include "about/TWAboutMenuView.h"

#include "about/TWAboutMenuViewModel.h"
#include "widgets/TWAttributedString.h"
#include "widgets/TWClickableTextField.h"
#include "widgets/TWImages.h"
#include "widgets/TWLabel.h"
#include "widgets/TWWindowControllerBase.h"

#include "geometry/FlippedGeometry.h"
#include "notifications/NotificationCenter.h"

#include <QLabel>

TWAboutMenuView::TWAboutMenuView(const QRect &frame, TWAboutMenuViewModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setGeometry(frame);
    // The view paints no background of its own, so what lies behind it shows through.
    setAttribute(Qt::WA_TranslucentBackground);
    // A qreal, so that halving an odd width keeps the fraction: 365 / 2 is 182.5. The rounding to
    // whole pixels waits until place().
    const qreal width = frame.width();
    const int height = frame.height();
    // The frames below count from the bottom edge, as the window was drawn; each is turned into Qt's.
    const auto place = [this, height](QWidget *widget, const QRectF &bottomLeft) {
        // The labels are made without a parent; this hands them to the view, which then deletes
        // them with itself.
        widget->setParent(this);
        widget->setGeometry(FlippedGeometry::flipped(bottomLeft, height).toRect());
    };

    // In a view 205 high the bottom edges come out as 105 for the icon, then 80, 55, 30 and 5 for
    // the links, so no further row of this spacing fits. The icon's top edge in Qt's terms is 205
    // - 105 - 60 = 40.
    const QRectF iconFrame(width / 2 - 30, height - 100, 60, 60);
    auto *icon = new TWLabel;
    icon->setObjectName(QStringLiteral("aboutIcon"));
    icon->setPixmap(TWImages::pixmap(QString::fromLatin1(kAlertIconImage), QSize(60, 60)));
    place(icon, iconFrame);

    // The name and the version are centred under the icon, whatever their length.
    const QRectF nameFrame(width / 2 - 100, iconFrame.y() - 25, 200, 20);
    QLabel *name = TWWindowControllerBase::label(model->appName(), {});
    name->setObjectName(QStringLiteral("appName"));
    QFont bold = TWWindowControllerBase::systemFont(14);
    bold.setBold(true);
    name->setFont(bold);
    name->setAlignment(Qt::AlignCenter);
    place(name, nameFrame);

    const QRectF versionFrame(width / 2 - 50, nameFrame.y() - 25, 100, 20);
    QLabel *version = TWWindowControllerBase::label(model->appVersionShort(), {});
    version->setObjectName(QStringLiteral("appVersionShort"));
    version->setFont(TWWindowControllerBase::systemFont(11));
    version->setAlignment(Qt::AlignCenter);
    place(version, versionFrame);

    // This frame has a fixed left edge and width and does not follow the view's width: it ends at
    // 15 + 345 = 360.
    const QRectF copyrightFrame(15, versionFrame.y() - 25, 345, 20);
    QLabel *copyright = TWWindowControllerBase::label(model->appCopyRight(), {});
    copyright->setObjectName(QStringLiteral("appCopyRight"));
    copyright->setFont(TWWindowControllerBase::systemFont(11));
    copyright->setAlignment(Qt::AlignCenter);
    place(copyright, copyrightFrame);

    const qreal linksY = copyrightFrame.y() - 25;
    // The click lambda outlives this constructor, so it captures the handler by value; place may
    // be captured by reference because link is called only in here.
    const auto link = [this, &place](const QString &title, const char *objectName,
                          void (TWAboutMenuView::*handler)(), const QRectF &bottomLeft) {
        TWClickableTextField *field = TWWindowControllerBase::clickableLabel(
            title, [this, handler](TWClickableTextField *) { (this->*handler)(); }, this, {});
        field->setObjectName(QString::fromLatin1(objectName));
        TWAttributedString::setHyperlinkWithTextField(field, title);
        place(field, bottomLeft);
        return field;
    };
    // The three links stand edge to edge, 85 + 82 + 55 = 222 wide in all, starting 110 left of the
    // centre. Widening one pushes the ones after it to the right.
    const QRectF privacyFrame(width / 2 - 110, linksY, 85, 20);
    m_privacyPolicyLink = link(model->privacyPolicyLinkTitle(), "privacyPolicyLink",
        &TWAboutMenuView::privacyPolicyLinkWasPressed, privacyFrame);
    const QRectF termsFrame(privacyFrame.x() + privacyFrame.width(), linksY, 82, 20);
    m_termsOfServiceLink = link(model->termsOfServiceLinkTitle(), "termsOfServiceLink",
        &TWAboutMenuView::termsOfServiceLinkWasPressed, termsFrame);
    const QRectF supportFrame(termsFrame.x() + termsFrame.width(), linksY, 55, 20);
    m_supportLink = link(
        model->supportLinkTitle(), "supportLink", &TWAboutMenuView::supportLinkWasPressed, supportFrame);
}

void TWAboutMenuView::privacyPolicyLinkWasPressed()
{
    // The sender has to be this view: the window controller observes the name for this sender only
    // and would not hear a post from another.
    NotificationCenter::defaultCenter().post(m_model->privacyPolicyLinkNotificationName(), this);
}

void TWAboutMenuView::termsOfServiceLinkWasPressed()
{
    NotificationCenter::defaultCenter().post(m_model->termsOfServiceLinkNotificationName(), this);
}

void TWAboutMenuView::supportLinkWasPressed()
{
    NotificationCenter::defaultCenter().post(m_model->supportLinkNotificationName(), this);
}
