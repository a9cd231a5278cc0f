/*
 * Lays out a request page and a confirmation page on top of each other in one dialog, with the
 * error display as a separate layer above them. Typing goes straight to the model; each
 * stateChanged leads to updateFromModel, which picks the page and shows or hides the whole error
 * display. Send passes through the controller so that the field's current text reaches the model
 * first. Cancel, Close and Escape all end in closeEvent, where the window's frame is saved and the
 * on-close callback runs at most once.
 */
#include "account/TWPasswordRecoveryWindowController.h"

#include "account/AccountLog.h"
#include "widgets/TWImages.h"
#include "widgets/TWLabel.h"
#include "widgets/TWWindowControllerBase.h"
#include "widgets/TWWindowFrameMemory.h"

#include "bundle/Localizer.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 288;
constexpr int kTextLeft = 30;
constexpr int kLineHeight = 28;
constexpr int kLineGap = 18;
constexpr int kFirstLineTop = 50;
constexpr int kButtonWidth = 125;
constexpr int kButtonHeight = 35;
constexpr int kButtonBottomGap = 40;
constexpr int kButtonGap = 12;
constexpr int kIndicatorSize = 30;
constexpr int kMessageIndicatorSize = 50;

QString localized(const char *text)
{
    return Localizer::localizedString(QString::fromUtf8(text));
}

} // namespace

TWPasswordRecoveryWindowController::TWPasswordRecoveryWindowController(
    TWDependencyResolver &resolver, QWidget *parent)
    : QDialog(parent)
    , m_model(std::make_unique<TWPasswordRecoveryModel>(resolver))
{
    setObjectName(QStringLiteral("TWPasswordRecoveryWindow"));
    setWindowTitle(localized(kForgotPasswordTitle));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor::fromRgbF(0.93f, 0.93f, 0.93f));
    setPalette(background);

    m_preSentView = page(this);
    m_preSentView->setObjectName(QStringLiteral("preSentView"));
    int top = kFirstLineTop;
    for (const char *text : { "Enter the email associated with your", "account and we'll send an email with",
             "instructions on how to reset your password." }) {
        // The lower edges fall at 50, 68 and 86. Labels are 28 high but only 18 apart, so
        // neighbouring ones overlap by 10.
        line(m_preSentView, localized(text), top);
        top += kLineGap;
    }
    // After the loop top is 104, one gap past the last line; taking the gap off again puts this
    // label's lower edge 45 below that line, at 131.
    QLabel *emailLabel = line(m_preSentView, localized("Email"), top - kLineGap + 45);
    m_emailField = new QLineEdit(m_preSentView);
    m_emailField->setObjectName(QStringLiteral("emailField"));
    m_emailField->setFont(TWWindowControllerBase::systemFont(13.5));
    // The label covers 103 to 130, as QRect::bottom() is the last row inside, so the field starts
    // at 132 and ends before 160.
    m_emailField->setGeometry(31, emailLabel->geometry().bottom() + 2, kWidth - 50, kLineHeight);
    // The two buttons side by side, centred, with a gap between them.
    const int buttonsLeft = (kWidth - 2 * kButtonWidth - kButtonGap) / 2;
    // The left edge is (400 - 250 - 12) / 2 = 69, and Send starts at 69 + 125 + 12 = 206, which
    // leaves 69 free on the right too.
    m_cancelButton = pushButton(m_preSentView, localized("Cancel"), buttonsLeft, kButtonBottomGap);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_sendButton = pushButton(
        m_preSentView, localized("Send"), buttonsLeft + kButtonWidth + kButtonGap, kButtonBottomGap);
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    m_sendButton->setDefault(true);
    // Tab leads from Send back to the address field.
    setTabOrder(m_sendButton, m_emailField);

    m_postSentView = page(this);
    m_postSentView->setObjectName(QStringLiteral("postSentView"));
    top = kFirstLineTop;
    for (const char *text :
        { "An email has been sent with instructions on", "how to reset your password. If you don't receive",
            "an email shortly, please check your Spam or", "Junk mail folders." }) {
        line(m_postSentView, localized(text), top);
        top += kLineGap;
    }
    m_closeButton = pushButton(m_postSentView, localized("Close"), kWidth - 145, kButtonBottomGap);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));

    // The error display lies over both pages.
    m_errorRect = new QFrame(this);
    m_errorRect->setObjectName(QStringLiteral("errorRect"));
    m_errorRect->setStyleSheet(
        QStringLiteral("QFrame#errorRect { border: 1px solid red; background: transparent; }"));
    // The frame covers the address field exactly, so clicks must pass through it for the field to
    // stay usable.
    m_errorRect->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The frame is a child of the dialog and the field a child of the page. Their coordinates
    // agree only because the page sits at 0, 0 in the dialog; moving the page would put the frame
    // in the wrong place.
    m_errorRect->setGeometry(m_emailField->geometry());
    m_errorRectErrorIndicator = new TWLabel(this);
    m_errorRectErrorIndicator->setPixmap(
        TWImages::pixmap(QString::fromUtf8(kErrorIndicatorImage), QSize(kIndicatorSize, kIndicatorSize) / 2));
    m_errorRectErrorIndicator->setAlignment(Qt::AlignCenter);
    // The + 1 makes up for right() and bottom() naming the last pixel inside. The 30-pixel square
    // lands at 351, 130, flush with the field's right and lower edges, with its 15-pixel image
    // centred in it.
    m_errorRectErrorIndicator->setGeometry(m_errorRect->geometry().right() + 1 - kIndicatorSize,
        m_errorRect->geometry().bottom() + 1 - kIndicatorSize, kIndicatorSize, kIndicatorSize);
    m_errorLabel = new TWLabel(localized(kInitialErrorMessage), this);
    m_errorLabel->setObjectName(QStringLiteral("errorLabel"));
    m_errorLabel->setFont(TWWindowControllerBase::systemFont(12));
    QPalette red = m_errorLabel->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_errorLabel->setPalette(red);
    // Its origin is 90 above the bottom edge, as the page's coordinates count from there.
    m_errorLabel->setGeometry(55, kHeight - 90 - 30, kWidth - 80, 30);
    m_errorLabelErrorIndicator = new TWLabel(this);
    m_errorLabelErrorIndicator->setPixmap(TWImages::pixmap(
        QString::fromUtf8(kErrorIndicatorImage), QSize(kMessageIndicatorSize, kMessageIndicatorSize) / 2));
    m_errorLabelErrorIndicator->setAlignment(Qt::AlignCenter);
    // The square spans 15 to 65 across and reaches under the message, which starts at 55; the
    // 25-pixel image centred in it ends before the text.
    m_errorLabelErrorIndicator->setGeometry(
        55 - 40, kHeight - 90 + 3 - kMessageIndicatorSize, kMessageIndicatorSize, kMessageIndicatorSize);

    connect(m_emailField, &QLineEdit::textEdited, m_model.get(), &TWPasswordRecoveryModel::setEmail);
    connect(m_sendButton, &QPushButton::clicked, this, &TWPasswordRecoveryWindowController::send);
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_model.get(), &TWPasswordRecoveryModel::stateChanged, this,
        &TWPasswordRecoveryWindowController::updateFromModel);
    // Brings the widgets to the model's initial state: the request page shows, the error display
    // is hidden and its starting text is cleared.
    updateFromModel();
    m_emailField->setFocus();
}

TWPasswordRecoveryWindowController::~TWPasswordRecoveryWindowController()
{
    qCDebug(lcKeloAccount, "Password-recovery window released");
}

QWidget *TWPasswordRecoveryWindowController::page(QWidget *container)
{
    auto *view = new QWidget(container);
    view->setGeometry(0, 0, kWidth, kHeight);
    return view;
}

// top is where the label's lower edge goes, so a value of 50 gives a label from 22 to 50.
QLabel *TWPasswordRecoveryWindowController::line(QWidget *page, const QString &text, int top)
{
    auto *label = new TWLabel(text, page);
    label->setFont(TWWindowControllerBase::systemFont(13));
    // The distances down from the top are to the text's lower edge.
    label->setGeometry(kTextLeft, top - kLineHeight, kWidth - kTextLeft, kLineHeight);
    return label;
}

// bottomGap counts up from the dialog's lower edge: a gap of 40 puts the button's top at 288 - 40
// - 35 = 213.
QPushButton *TWPasswordRecoveryWindowController::pushButton(
    QWidget *page, const QString &title, int left, int bottomGap)
{
    auto *button = new QPushButton(title, page);
    button->setFont(TWWindowControllerBase::systemFont(13));
    // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
    // then take over Enter. With this off, Enter stays with the button given setDefault(true).
    button->setAutoDefault(false);
    button->setGeometry(left, kHeight - bottomGap - kButtonHeight, kButtonWidth, kButtonHeight);
    return button;
}

bool TWPasswordRecoveryWindowController::errorMessageIsVisible() const
{
    // isHidden() tells whether the item itself was hidden, so the answer holds even before the
    // dialog is on screen, when isVisible() would be false for each of them.
    for (const QWidget *item : { static_cast<QWidget *>(m_errorRect), static_cast<QWidget *>(m_errorLabel),
             static_cast<QWidget *>(m_errorRectErrorIndicator),
             static_cast<QWidget *>(m_errorLabelErrorIndicator) })
        if (!item->isHidden())
            return true;
    return false;
}

void TWPasswordRecoveryWindowController::updateFromModel()
{
    const bool sent = m_model->page() == TWPasswordRecoveryModel::Page::Sent;
    m_preSentView->setVisible(!sent);
    m_postSentView->setVisible(sent);
    // Send is hidden from now on, so Enter has to move to Close.
    if (sent)
        m_closeButton->setDefault(true);
    // The error layer lies above both pages, so a message must be held back once the confirmation
    // shows, even if the model reports one.
    const bool shown = m_model->isErrorShown() && !sent;
    m_errorLabel->setText(shown ? m_model->errorMessage() : QString());
    for (QWidget *item : { static_cast<QWidget *>(m_errorRect), static_cast<QWidget *>(m_errorLabel),
             static_cast<QWidget *>(m_errorRectErrorIndicator),
             static_cast<QWidget *>(m_errorLabelErrorIndicator) }) {
        // Raising keeps the display above the pages. Each raised item goes on top of the one
        // before, so the list order is also the stacking order, with the frame lowest.
        item->setVisible(shown);
        if (shown)
            item->raise();
    }
}

// The texts are compared first because setEmail() hides a shown message. A second press on an
// empty field thus leaves the message standing instead of hiding and showing it again.
void TWPasswordRecoveryWindowController::send()
{
    // A text set without typing reaches the model here.
    if (m_emailField->text() != m_model->email())
        m_model->setEmail(m_emailField->text());
    m_model->send();
}

// Escape arrives here, and QDialog's own reject() would hide the dialog without a close event.
// Going through close() makes it reach closeEvent like the other ways out.
void TWPasswordRecoveryWindowController::reject()
{
    close();
}

// QDialog's closeEvent is deliberately not called: it calls reject(), which here calls close()
// again.
void TWPasswordRecoveryWindowController::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (m_closed)
        return;
    // Set before the remaining work, so a close event arriving meanwhile stops at the check above.
    // It is not reset, so showing the window again and closing it reports nothing more.
    m_closed = true;
    TWWindowFrameMemory::saveFrame(this, this);
    // Moved to a local so the callback outlives the member if it lets this window go.
    if (auto onClose = std::exchange(m_onClose, {}))
        onClose();
}
