/*
 * Builds the splash window from its form and fills the labels once, in the constructor, from a
 * model it owns. The labels then hold their own copies of the texts, and the text getters read the
 * labels, not the model. Closing the window therefore drops the model while those getters go on
 * working.
 */
#include "startup/TWSplashScreenWindowController.h"

#include "frame/FrameLog.h"
#include "startup/SplashSpinner.h"
#include "ui_TWSplashScreenWindow.h"
#include "widgets/TWColor.h"
#include "widgets/TWImages.h"

#include <QCloseEvent>

// The frame's pictures live in the static library, where nothing else loads them.
static void initFrameResources()
{
    // The macro declares a function of the global namespace, so it cannot stand inside a
    // namespace, not even an unnamed one; hence this static helper.
    Q_INIT_RESOURCE(frame);
}

TWSplashScreenWindowController::TWSplashScreenWindowController(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
    , m_ui(std::make_unique<Ui::TWSplashScreenWindow>())
    , m_model(std::make_unique<TWSplashScreenModel>())
{
    qCInfo(lcKeloFrame, "Splash window made");
    m_ui->setupUi(this);
    setFixedSize(480, 300);
    // A plain child widget does not paint its palette's window colour unless it is told to fill
    // its background.
    m_ui->rootView->setAutoFillBackground(true);
    QPalette palette = m_ui->rootView->palette();
    palette.setColor(
        QPalette::Window, TWColor::colorwithHexString(QString::fromLatin1(kSplashBackgroundHex), 1.0));
    palette.setColor(QPalette::WindowText, Qt::white);
    m_ui->rootView->setPalette(palette);
    // Has to come before the logo is drawn: until the resources are registered, the ":/frame/"
    // path finds nothing.
    initFrameResources();
    // Drawn straight from the SVG: an icon would first look for and load the icon engine plugin.
    m_ui->logoLabel->setPixmap(
        TWImages::pixmapFromSvg(QStringLiteral(":/frame/kelo_logo.svg"), QSize(64, 64)));
    QFont title = m_ui->titleLabel->font();
    title.setPointSizeF(title.pointSizeF() * 2);
    title.setBold(true);
    m_ui->titleLabel->setFont(title);
    m_ui->shortVersionLabel->setText(m_model->bundleShortVersion());
    // Build 57 reads "(57)"; a missing one reads "((null))", as the model has already put in its
    // fallback.
    m_ui->bundleVersionLabel->setText(QStringLiteral("(%1)").arg(m_model->bundleVersion()));
    m_ui->copyrightLabel->setText(m_model->humanReadableCopyright());
    QFont small = m_ui->copyrightLabel->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_ui->copyrightLabel->setFont(small);
    m_ui->bundleVersionLabel->setFont(small);
    m_ui->progressIndicator->setColor(Qt::white);
}

// Defined here, where the form's class is complete: the header only declares it, and the owning
// pointer needs the full type to delete it.
TWSplashScreenWindowController::~TWSplashScreenWindowController()
{
    qCDebug(lcKeloFrame, "%d %s %s", __LINE__, __FILE__, "~TWSplashScreenWindowController");
}

QWidget *TWSplashScreenWindowController::rootView() const
{
    return m_ui->rootView;
}

SplashSpinner *TWSplashScreenWindowController::progressIndicator() const
{
    return m_ui->progressIndicator;
}

QString TWSplashScreenWindowController::shortVersionText() const
{
    return m_ui->shortVersionLabel->text();
}

QString TWSplashScreenWindowController::bundleVersionText() const
{
    return m_ui->bundleVersionLabel->text();
}

QString TWSplashScreenWindowController::copyrightText() const
{
    return m_ui->copyrightLabel->text();
}

void TWSplashScreenWindowController::closeEvent(QCloseEvent *event)
{
    m_model.reset();
    event->accept();
}
