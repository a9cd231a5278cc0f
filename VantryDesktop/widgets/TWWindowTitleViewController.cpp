/*
 * Builds a title bar as one widget tree, a coloured bar holding a centred label and a close
 * button, and passes presses of that button to a delegate. The bar starts without a parent and is
 * tracked through a QPointer, so at its end the controller can tell whether a window took the bar
 * over or it must delete the bar itself. Cleaning up cuts the link to the delegate and leaves the
 * bar in place.
 */
#include "widgets/TWWindowTitleViewController.h"

#include "widgets/TWColor.h"
#include "widgets/TWColoredView.h"
#include "widgets/TWImages.h"
#include "widgets/TWLabel.h"
#include "widgets/TWToolbarButtons.h"
#include "widgets/TWWindowControllerBase.h"
#include "widgets/WidgetsLog.h"

#include <QHBoxLayout>

TWWindowTitleModel::TWWindowTitleModel(const QString &titleString)
    : m_titleString(titleString.isNull() ? QStringLiteral("") : titleString)
{
    qCDebug(lcKeloWidgets, "%d %s %s", __LINE__, __FILE__, "TWWindowTitleModel");
}

TWWindowTitleModel::~TWWindowTitleModel()
{
    qCDebug(lcKeloWidgets, "%d %s %s", __LINE__, __FILE__, "~TWWindowTitleModel");
}

TWWindowTitleViewController::TWWindowTitleViewController(
    const QString &titleString, TWWindowTitleDelegate *delegate, QObject *parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_model(std::make_unique<TWWindowTitleModel>(titleString))
{
    qCDebug(lcKeloWidgets, "%d %s %s", __LINE__, __FILE__, "TWWindowTitleViewController");
    auto *bar = new TWColoredView;
    bar->updateBackgroundColor(TWColor::floatingWindowTitleBarColor());
    bar->resize(kViewSize);
    m_view = bar;
    m_titleLabel = new TWLabel(m_model->titleString(), bar);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setFont(TWWindowControllerBase::systemFont(13));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    QPalette palette = m_titleLabel->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_titleLabel->setPalette(palette);
    // Centred over the whole bar at any width, clear of the close button on both sides.
    const int inset = kCloseButtonFrame.right() + 4;
    // right() is 4 + 25 - 1 = 28, so the inset is 32 and a 300 wide bar leaves 236 for the title.
    // Ignored keeps a long title from raising the layout's minimum width.
    m_titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(inset, 0, inset, 0);
    layout->addWidget(m_titleLabel);

    m_closeButton = new TWToolbarButtons(kCloseButtonFrame, bar);
    const QSize closeSize = kCloseButtonFrame.size();
    m_closeButton->setImages(TWImages::pixmap(kToolbarCloseImage, closeSize),
        TWImages::pixmap(kToolbarCloseHoverImage, closeSize));
    m_closeButton->setAction([this](TWToolbarButtons *sender) { closeButton(sender); }, this);
}

TWWindowTitleViewController::~TWWindowTitleViewController()
{
    qCDebug(lcKeloWidgets, "%d %s %s", __LINE__, __FILE__, "~TWWindowTitleViewController");
    // A bar never handed to a window is still ours.
    if (m_view && m_view->parent() == nullptr)
        delete m_view.data();
}

void TWWindowTitleViewController::closeButton(QObject *sender)
{
    // Reset first, because the delegate may tear down the window and the button with it; no member
    // is touched after that call.
    m_closeButton->setState(0);
    if (m_delegate != nullptr)
        m_delegate->closeButtonWasPressed(sender);
}

void TWWindowTitleViewController::cleanup()
{
    // A later press still resets the button but is reported to nobody; model() returns null from
    // here on, while the label keeps its text.
    m_delegate = nullptr;
    m_model.reset();
}
