/*
 * Keeps a header row of arrow and bold label in step with a drawer model. Changes go to the model
 * first, and its labelChanged and imageChanged signals lead back to showModel, which redraws the
 * whole row. Clicks travel the other way, from the clickable view through this object to the
 * delegate, and do not themselves toggle the drawer. After cleanup both paths are cut, while the
 * view may live on under its parent.
 */
#include "widgets/TWDrawerViewController.h"

#include "widgets/TWLabel.h"
#include "widgets/WidgetsLog.h"

#include "widgets/TWColor.h"
#include "widgets/TWImages.h"
#include "widgets/TWWindowControllerBase.h"

#include <QHBoxLayout>

namespace {
constexpr int kHeaderHeight = 34;
const QSize kArrowSize(12, 12);
} // namespace

TWDrawerViewController::TWDrawerViewController(const QString &label, TWDrawerDelegate *delegate,
    bool isDrawerCollapsed, const QColor &backgroundColor, const QColor &textColor,
    const QVariantMap &userInfo, QObject *parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_model(new TWDrawerModel(label, isDrawerCollapsed, backgroundColor, textColor, userInfo, this))
    , m_clickableView(new TWClickableView)
{
    qCDebug(lcKeloWidgets, "%d %s %s", __LINE__, Q_FUNC_INFO, "created");
    // An id of "roster" names the view "rosterDrawer"; without an id the name is just "Drawer".
    m_clickableView->setObjectName(
        userInfo.value(QStringLiteral("id")).toString() + QStringLiteral("Drawer"));
    m_clickableView->setFixedHeight(kHeaderHeight);
    m_clickableView->setCursor(Qt::PointingHandCursor);
    m_clickableView->setUserInfo(userInfo);
    m_clickableView->setDelegate(this);
    auto *layout = new QHBoxLayout(m_clickableView);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(6);
    m_arrowImageView = new TWLabel;
    m_arrowImageView->setFixedSize(kArrowSize);
    layout->addWidget(m_arrowImageView);
    m_labelField = new TWLabel;
    QFont font = TWWindowControllerBase::systemFont(11);
    font.setBold(true);
    m_labelField->setFont(font);
    layout->addWidget(m_labelField, 1);
    connect(m_model, &TWDrawerModel::labelChanged, this, &TWDrawerViewController::showModel);
    connect(m_model, &TWDrawerModel::imageChanged, this, &TWDrawerViewController::showModel);
    // The model got its values in its constructor, before the connections above existed, so the
    // first drawing is asked for here.
    showModel();
}

TWDrawerViewController::~TWDrawerViewController()
{
    cleanup();
    // The view was made without a parent. Once a parent has taken it, that parent deletes it; if
    // that has already happened, the QPointer reads null.
    if (m_clickableView != nullptr && m_clickableView->parent() == nullptr)
        delete m_clickableView;
    qCDebug(lcKeloWidgets, "%d %s %s", __LINE__, Q_FUNC_INFO, "released");
}

void TWDrawerViewController::cleanup()
{
    m_delegate = nullptr;
    // A view held by a parent can outlive this object and must not call back into it.
    if (m_clickableView != nullptr)
        m_clickableView->setDelegate(nullptr);
    // The QPointer turns null here, so a second cleanup, as from the destructor, deletes nothing
    // and later updates are ignored.
    delete m_model;
}

QVariantMap TWDrawerViewController::getUserInfo() const
{
    // Read from the view, not the model, so it still answers after cleanup.
    return m_clickableView != nullptr ? m_clickableView->userInfo() : QVariantMap();
}

void TWDrawerViewController::updateLabelWithString(const QString &label)
{
    if (m_model != nullptr)
        m_model->updateLabel(label);
}

void TWDrawerViewController::toggleDrawer()
{
    if (m_model != nullptr)
        m_model->toggleDrawer();
}

void TWDrawerViewController::resetDrawerImageState()
{
    if (m_model != nullptr)
        m_model->resetDrawerImageState();
}

void TWDrawerViewController::clickableView(TWClickableView *view, QMouseEvent *)
{
    if (m_delegate != nullptr)
        m_delegate->drawerViewWasClicked(view);
}

void TWDrawerViewController::showModel()
{
    if (m_model == nullptr)
        return;
    m_labelField->setText(m_model->label());
    TWColor::setTextColor(m_labelField, m_model->textColor());
    m_arrowImageView->setPixmap(TWImages::pixmap(m_model->image(), kArrowSize));
    QPalette palette = m_clickableView->palette();
    palette.setColor(QPalette::Window, m_model->backgroundColor());
    m_clickableView->setPalette(palette);
    m_clickableView->setAutoFillBackground(m_model->backgroundColor().alpha() > 0);
}
