/*
 * Shows the banner's model as a widget and passes the host's updates to it. Texts and visibility
 * go into the model, whose change signals bring them to the label, the button and the widget
 * itself; the colour is applied directly after it is stored. A click runs whichever block the
 * model holds at that moment.
 */
#include "widgets/TWDashboardBannerViewController.h"

#include "ui_TWDashboardBannerViewController.h"

#include "widgets/TWColor.h"
#include "widgets/TWDashboardBannerModel.h"

namespace {

// The button's text stays this blue whatever the banner's colour.
inline constexpr char kBannerButtonTextColor[] = "0678b6";

} // namespace

TWDashboardBannerViewController::TWDashboardBannerViewController(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::TWDashboardBannerViewController>())
    , m_model(new TWDashboardBannerModel(this))
{
    m_ui->setupUi(this);
    // A child widget fills itself with its palette's Window colour only with this on; otherwise
    // the parent's background shows through.
    setAutoFillBackground(true);
    applyBackgroundColor();
    m_ui->button->setTextColor(TWColor::colorwithHexString(QString::fromUtf8(kBannerButtonTextColor), 1.0));
    m_ui->button->setAction([this](TWClickableTextField *) { buttonAction(); }, this);

    // The layout's bindings: the label, the button's title and the hidden state follow the model.
    auto bindTexts = [this] {
        m_ui->label->setText(m_model->labelText());
        m_ui->button->setText(m_model->buttonText());
    };
    connect(m_model, &TWDashboardBannerModel::labelTextChanged, this, bindTexts);
    connect(m_model, &TWDashboardBannerModel::buttonTextChanged, this, bindTexts);
    connect(m_model, &TWDashboardBannerModel::isViewHiddenChanged, this,
        [this] { setHidden(m_model->isViewHidden()); });
    // The signals fire only on a change, so the starting texts and hidden state are applied once
    // by hand.
    bindTexts();
    setHidden(m_model->isViewHidden());
}

// Defined here, where the Ui class is complete: the header only declares it, and unique_ptr must
// see it whole to delete it.
TWDashboardBannerViewController::~TWDashboardBannerViewController() = default;

QLabel *TWDashboardBannerViewController::label() const
{
    return m_ui->label;
}

TWClickableTextField *TWDashboardBannerViewController::button() const
{
    return m_ui->button;
}

void TWDashboardBannerViewController::updateIsViewHiddenState(bool hidden)
{
    m_model->setIsViewHidden(hidden);
}

void TWDashboardBannerViewController::updateLabelText(const QString &text)
{
    m_model->setLabelText(text);
}

void TWDashboardBannerViewController::updateButtonText(const QString &text)
{
    m_model->setButtonText(text);
}

void TWDashboardBannerViewController::updateButtonActionBlock(std::function<void()> block)
{
    m_model->setActionBlock(std::move(block));
}

void TWDashboardBannerViewController::updateBackgroundColor(const QColor &color)
{
    // Stored first, because applyBackgroundColor reads the colour back from the model.
    m_model->setBackgroundColor(color);
    applyBackgroundColor();
}

void TWDashboardBannerViewController::buttonAction()
{
    // A copy: the block may replace itself.
    const auto block = m_model->actionBlock();
    block();
}

void TWDashboardBannerViewController::applyBackgroundColor()
{
    QPalette colors = palette();
    colors.setColor(QPalette::Window, m_model->backgroundColor());
    setPalette(colors);
    update();
}
