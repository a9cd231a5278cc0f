/*
 * Holds one window for a controller, shows form errors inside that window's views, and builds the
 * preset labels, buttons and fields that views are made of. The error parts are created hidden and
 * without a parent, then handed to a form through addErrorBoxToView and addErrorMessageToView;
 * after that moveErrorRectToFrame, setError and hideError only show, place or hide them. They
 * share one icon position, which moveErrorRectToFrame sets and setError reuses. The factories
 * return widgets without a parent, and most of the text ones go through systemFont and setupLabel
 * for a common look.
 */
#include "widgets/TWWindowControllerBase.h"

#include "widgets/TWClickableTextField.h"
#include "widgets/TWColor.h"
#include "widgets/TWHexScanner.h"
#include "widgets/TWImageButtonCell.h"
#include "widgets/TWImages.h"
#include "widgets/TWLabel.h"
#include "widgets/WidgetsLog.h"

#include "alerts/AlertPresenter.h"
#include "bundle/Localizer.h"
#include "dispatch/SoftAssert.h"
#include "geometry/FlippedGeometry.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <limits>

namespace {

// This is also where the message starts beside its icon and how far the field icon sits from the
// right end of the error frame, so changing it moves all three.
constexpr int kIconSize = 30;
constexpr int kMessageHeight = 40;

QString localized(const QString &text)
{
    return Localizer::localizedString(text);
}

QLabel *errorIcon(QWidget *parent)
{
    auto *icon = new TWLabel(parent);
    icon->setPixmap(TWImages::pixmap(QString::fromUtf8(kErrorIndicatorImage), QSize(kIconSize, kIconSize)));
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return icon;
}

} // namespace

TWWindowControllerBase::TWWindowControllerBase(QObject *parent)
    : QObject(parent)
{
    m_formHasError = false;
    // The message label and its icon are children of this view, so moving or deleting the view
    // takes both along; the error box and its icon are separate because they lie among the fields
    // of the form.
    m_errorMessageView = new QWidget;
    m_errorMessageView->setObjectName(QStringLiteral("errorMessageView"));
    m_errorMessage = new TWLabel(localized(QString::fromUtf8(kInitialErrorMessage)), m_errorMessageView);
    m_errorMessage->setObjectName(QStringLiteral("errorMessage"));
    m_errorMessage->setFont(systemFont(12));
    m_errorMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_errorMessage->setTextInteractionFlags(Qt::NoTextInteraction);
    TWColor::setTextColor(m_errorMessage, Qt::red);
    m_errorMessageIcon = errorIcon(m_errorMessageView);
    // The explicit hide matters: Qt shows a child together with its parent unless the child was
    // hidden explicitly, so without it the message would appear as soon as its form does.
    m_errorMessageView->hide();

    m_errorBox = new QFrame;
    m_errorBox->setObjectName(QStringLiteral("errorBox"));
    m_errorBox->setStyleSheet(
        QStringLiteral("#errorBox { border: 1px solid red; background: transparent; }"));
    // The frame lies on top of the field in error, which must still receive clicks so that the
    // entry can be corrected.
    m_errorBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_errorBox->hide();
    m_errorBoxIcon = errorIcon(nullptr);
    m_errorBoxIcon->setObjectName(QStringLiteral("errorBoxIcon"));
    m_errorBoxIcon->hide();
}

TWWindowControllerBase::~TWWindowControllerBase()
{
    // What no form took is still ours.
    for (QWidget *widget : { static_cast<QWidget *>(m_errorMessageView), static_cast<QWidget *>(m_errorBox),
             static_cast<QWidget *>(m_errorBoxIcon) }) {
        // A part with a parent is deleted by that parent, and one already deleted with its form
        // reads as null here, so neither is deleted twice.
        if (widget != nullptr && widget->parentWidget() == nullptr)
            delete widget;
    }
    delete m_window;
}

void TWWindowControllerBase::setWindow(QWidget *window)
{
    // Without this check, setting the current window again would delete it and then keep a pointer
    // to the deleted widget.
    if (m_window == window)
        return;
    delete m_window;
    m_window = window;
    // A window deleted by someone else (its QWidget destructor tells before the pointer clears) is not
    // deleted again.
    if (window != nullptr)
        connect(window, &QObject::destroyed, this, [this, window] {
            // The comparison keeps a window that has since been replaced from clearing the pointer
            // to its successor.
            if (m_window == window)
                m_window = nullptr;
        });
}

void TWWindowControllerBase::addErrorBoxToView(QWidget *view)
{
    if (!KELO_SOFT_ASSERT(lcKeloWidgets(), view != nullptr))
        return;
    m_errorBox->setParent(view);
    m_errorBoxIcon->setParent(view);
    // Hidden again after the change of parent, so that a box left showing by an earlier form does
    // not come up with the new one.
    m_errorBox->hide();
    m_errorBoxIcon->hide();
}

void TWWindowControllerBase::addErrorMessageToView(QWidget *view)
{
    const int width = view != nullptr ? view->width() : 0;
    // Read before setParent, which hides the widget as it moves it; the state is put back
    // afterwards, so a message being shown stays shown in its new view.
    const bool wasHidden = m_errorMessageView->isHidden();
    m_errorMessageView->setParent(view);
    m_errorMessageView->setVisible(!wasHidden);
    // Along the bottom edge; within it the icon sits 15 up from the bottom, the message fills the rest.
    if (view != nullptr)
        FlippedGeometry::setFrame(m_errorMessageView, QRect(0, 0, width, kMessageHeight));
    else
        m_errorMessageView->setGeometry(0, 0, width, kMessageHeight);
    FlippedGeometry::setFrame(m_errorMessageIcon, QRect(0, 15, kIconSize, kIconSize));
    // The width is read once, when the view is added, so the view should have its final size by
    // then. In a view 400 wide the icon takes 0 to 30 and the message the remaining 370.
    FlippedGeometry::setFrame(m_errorMessage, QRect(kIconSize, 0, width - kIconSize, kMessageHeight));
}

void TWWindowControllerBase::setError(const QString &message)
{
    m_errorBox->hide();
    m_errorBoxIcon->show();
    // Raised because fields of the form added after the icon would otherwise be drawn over it.
    m_errorBoxIcon->raise();
    m_errorMessageView->show();
    m_errorMessage->setText(localized(message));
}

void TWWindowControllerBase::moveErrorRectToFrame(const QRect &frame, const QString &message)
{
    m_errorBox->show();
    m_errorBoxIcon->show();
    m_errorMessageView->show();
    m_errorMessage->setText(localized(message));
    // The frame is in the coordinates of the view given to addErrorBoxToView, as the box and its
    // icon are children of that view.
    m_errorBox->setGeometry(frame);
    // For a frame at (100, 50) of 200 by 24 the icon goes to x = 100 + 200 - 30 = 270, y = 50. It
    // keeps its 30 by 30 size, so it reaches 6 below such a frame.
    m_errorBoxIcon->setGeometry(frame.x() + frame.width() - kIconSize, frame.y(), kIconSize, kIconSize);
    m_errorBox->raise();
    // Raised after the box, so that the icon lies above the red border.
    m_errorBoxIcon->raise();
}

bool TWWindowControllerBase::errorIsVisible() const
{
    // isHidden reads each part's own state. isVisible would be false for all of them while the
    // form itself is not on screen, even with an error set.
    return !m_errorBox->isHidden() || !m_errorBoxIcon->isHidden() || !m_errorMessageView->isHidden();
}

void TWWindowControllerBase::hideError()
{
    m_errorBox->hide();
    m_errorBoxIcon->hide();
    m_errorMessageView->hide();
}

bool TWWindowControllerBase::isValidInstructorRemoteID(const QString &remoteId)
{
    if (remoteId.isEmpty())
        return true;
    if (remoteId.size() != 8)
        return false;
    const QStringView id(remoteId);
    const auto pair = [id](int index) {
        return TWHexScanner::scanHexInt(id.mid(index * 2, 2), [](QChar c) { return c.isSpace(); });
    };
    const quint32 first = pair(0), second = pair(1), third = pair(2), check = pair(3);
    // "12345670" passes: 0x12 ^ 0x34 = 0x26, and 0x26 ^ 0x56 = 0x70, which equals the last pair.
    // "12345671" fails.
    return ((first ^ second ^ third) & 0xFF) == check;
}

void TWWindowControllerBase::showErrorWithTitle(const QString &title, const QString &message)
{
    Alert alert;
    // Only a null string brings the default; an empty one that is not null is passed on and leaves
    // that part of the alert blank.
    alert.messageText = title.isNull() ? QString::fromUtf8(kErrorTitle) : title;
    alert.informativeText = message.isNull() ? QString::fromUtf8(kNetworkErrorMessage) : message;
    alert.iconPath = TWImages::path(QString::fromUtf8(kAlertIconImage));
    AlertPresenter::current().runModal(alert);
}

void TWWindowControllerBase::showErrorWithMessage(const QString &message)
{
    Alert alert;
    // The message takes the place of the title here, and no informative text is set, so the
    // network default of showErrorWithTitle does not appear.
    alert.messageText = message.isNull() ? QString::fromUtf8(kErrorTitle) : message;
    alert.iconPath = TWImages::path(QString::fromUtf8(kAlertIconImage));
    AlertPresenter::current().runModal(alert);
}

QFont TWWindowControllerBase::systemFont(qreal size)
{
    QFont font = QApplication::font();
    // Sizes are rounded to whole pixels, so the 13.5 of the text fields becomes 14. The minimum of
    // 1 is there because Qt does not accept a pixel size of zero or less.
    font.setPixelSize(qMax(1, qRound(size)));
    return font;
}

QLabel *TWWindowControllerBase::createImageRowWithImage(
    const QPixmap &image, bool hidden, const QString &toolTip)
{
    auto *view = new TWLabel;
    view->setAlignment(Qt::AlignCenter);
    view->setPixmap(image);
    view->setHidden(hidden);
    view->setToolTip(TWLabel::plainToolTip(toolTip));
    return view;
}

QLabel *TWWindowControllerBase::createTextFieldWithStringValue(
    const QString &stringValue, bool textWraps, const QColor &textColor, const QFont &font, bool selectable)
{
    auto *field = new TWLabel;
    field->setWordWrap(textWraps);
    TWColor::setTextColor(field, textColor);
    field->setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
    field->setAutoFillBackground(false);
    field->setFont(font);
    // One line is truncated at its end; the elision follows the width the table gives.
    field->setText(stringValue.isNull() ? QString() : stringValue);
    // Only a one-line field repeats its text as a tool tip, since its end may be cut off; a
    // wrapping field gets none.
    field->setToolTip(textWraps ? QString() : TWLabel::plainToolTip(stringValue));
    return field;
}

TWImageButtonCell *TWWindowControllerBase::createImageButton(bool hidden, qint64 row, QObject *target,
    std::function<void(TWImageButtonCell *)> action, const QString &toolTip, const QIcon &image)
{
    auto *button = new TWImageButtonCell;
    button->setIcon(image);
    button->setIconSize(QSize(20, 20));
    // A click on the button leaves the keyboard focus where it was, so it does not end an entry
    // being typed elsewhere.
    button->setFocusPolicy(Qt::NoFocus);
    button->setRow(row);
    // The target is the context of the connection: once it is destroyed the action no longer runs.
    // Without a target the button itself serves. An empty action is not connected, because calling
    // an empty std::function throws.
    if (action)
        QObject::connect(button, &QAbstractButton::clicked, target != nullptr ? target : button,
            [button, action] { action(button); });
    button->setHidden(hidden);
    button->setToolTip(TWLabel::plainToolTip(toolTip));
    return button;
}

QLabel *TWWindowControllerBase::label(const QString &text, const QRect &frame)
{
    auto *field = new TWLabel;
    field->setGeometry(frame);
    setupLabel(field, text);
    return field;
}

void TWWindowControllerBase::setupLabel(QLabel *field, const QString &text)
{
    if (!KELO_SOFT_ASSERT(lcKeloWidgets(), field != nullptr))
        return;
    // The text is looked up here, so callers pass the key rather than a translated string. The
    // button factories differ: they show their title as given.
    field->setText(localized(text));
    field->setTextInteractionFlags(Qt::NoTextInteraction);
    field->setFrameShape(QFrame::NoFrame);
    field->setAutoFillBackground(false);
    field->setWordWrap(false);
    // The font and alignment are overwritten, so a caller that wants others sets them after this
    // call.
    field->setFont(systemFont(12));
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QWidget *TWWindowControllerBase::line(const QRect &frame)
{
    auto *view = new QWidget;
    view->setGeometry(frame);
    // A plain QWidget paints no background of its own; this makes it fill itself with the Window
    // colour set below.
    view->setAutoFillBackground(true);
    QPalette colors = view->palette();
    colors.setColor(QPalette::Window, QColor::fromRgbF(0.9f, 0.9f, 0.9f));
    view->setPalette(colors);
    return view;
}

QPushButton *TWWindowControllerBase::button(const QString &title, const QColor &textColor,
    const QString &imageName, QObject *target, std::function<void()> action, const QRect &frame)
{
    auto *button = new QPushButton;
    button->setGeometry(frame);
    button->setFlat(true);
    if (!imageName.isEmpty()) {
        // A frame with no width or no height gives a 20 by 20 icon. Otherwise the icon follows the
        // frame up to 32 each way: 100 by 24 gives 32 by 24, and 16 by 16 stays as it is.
        const QSize side = frame.size().isEmpty() ? QSize(20, 20) : frame.size().boundedTo(QSize(32, 32));
        button->setIcon(TWImages::icon(imageName, side));
        button->setIconSize(side);
    }
    if (!title.isEmpty()) {
        button->setText(title);
        button->setFont(systemFont(12));
        TWColor::setTextColor(button, textColor);
    }
    if (action)
        QObject::connect(button, &QPushButton::clicked, target != nullptr ? target : button, action);
    return button;
}

QPushButton *TWWindowControllerBase::button(const QString &title, const QColor &textColor,
    const QString &imageName, std::function<void()> action, const QRect &frame)
{
    // The controller becomes the target, so the action may use its members: the connection ends
    // when the controller is destroyed.
    return button(title, textColor, imageName, this, std::move(action), frame);
}

QPushButton *TWWindowControllerBase::button(
    const QString &title, QObject *target, std::function<void()> action, const QRect &frame)
{
    auto *button = new QPushButton;
    button->setGeometry(frame);
    if (!title.isEmpty()) {
        button->setText(title);
        button->setFont(systemFont(12));
    }
    if (action)
        QObject::connect(button, &QPushButton::clicked, target != nullptr ? target : button, action);
    return button;
}

QPushButton *TWWindowControllerBase::button(
    const QString &title, std::function<void()> action, const QRect &frame)
{
    return button(title, this, std::move(action), frame);
}

TWClickableTextField *TWWindowControllerBase::clickableLabel(const QString &text,
    std::function<void(TWClickableTextField *)> action, QObject *parentObject, const QRect &frame)
{
    auto *field = new TWClickableTextField;
    field->setGeometry(frame);
    setupLabel(field, text);
    field->setAction(action, parentObject);
    return field;
}

TWClickableTextField *TWWindowControllerBase::clickableLabel(const QString &text,
    std::function<void(TWClickableTextField *)> action, QObject *parentObject, const QRect &frame,
    const QColor &textColor)
{
    TWClickableTextField *field = clickableLabel(text, std::move(action), parentObject, frame);
    field->setTextColor(textColor);
    return field;
}

QLineEdit *TWWindowControllerBase::textField(const QRect &frame)
{
    auto *field = new QLineEdit;
    field->setGeometry(frame);
    field->setFont(systemFont(13.5));
    field->setFrame(true);
    // The sheet replaces the native border with a square one and names no font, so the font set
    // above still applies.
    field->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid #b0b0b0; border-radius: 0; padding: 0 3px; }"));
    return field;
}

QLineEdit *TWWindowControllerBase::secureText(const QRect &frame)
{
    QLineEdit *field = textField(frame);
    field->setEchoMode(QLineEdit::Password);
    field->setReadOnly(false);
    return field;
}

QRadioButton *TWWindowControllerBase::createRadioButtonWithFrame(const QRect &frame, const QString &title)
{
    // The title is localized here, while createCheckboxButtonWithTitle shows its title as given; a
    // caller of that one localizes first.
    auto *button = new QRadioButton(localized(title));
    button->setGeometry(frame);
    button->setChecked(false);
    return button;
}

QCheckBox *TWWindowControllerBase::createCheckboxButtonWithTitle(const QString &title, const QRect &frame)
{
    auto *box = new QCheckBox(title);
    box->setGeometry(frame);
    box->setChecked(false);
    return box;
}

QLabel *TWWindowControllerBase::dummyTextField()
{
    // Kept for the life of the process, as measuring needs it at any time.
    static QLabel *field = [] {
        // Made at the first call, which therefore has to come after the QApplication exists, and
        // on the GUI thread like any widget.
        auto *made = new TWLabel;
        made->setGeometry(0, 0, 0, 0);
        made->setWordWrap(true);
        return made;
    }();
    return field;
}

qreal TWWindowControllerBase::getHeightOfRowAtIndex(qint64, qreal columnWidth, const QString &string)
{
    QLabel *field = dummyTextField();
    field->setGeometry(0, 0, qMax(0, qRound(columnWidth)), 0);
    field->setText(string);
    const QRect bounds(0, 0, qMax(1, qRound(columnWidth)), std::numeric_limits<int>::max() / 2);
    // The height comes from the font metrics, not from the label's layout: the label only supplies
    // its font, so the result fits cells drawn in that same font. The bounds are practically
    // unlimited in height, which leaves the width alone to decide where lines break.
    return field->fontMetrics().boundingRect(bounds, Qt::TextWordWrap, string).height();
}

QString TWWindowControllerBase::getQuestionTypeLabelForQuestionType(int questionType)
{
    switch (questionType) {
    case 1:
        return localized(QStringLiteral("Multiple Choice"));
    case 2:
        return localized(QStringLiteral("Numeric"));
    case 3:
        return localized(QStringLiteral("Short Answer"));
    case 4:
        return localized(QStringLiteral("Long Answer"));
    case 5:
        return localized(QStringLiteral("Target"));
    default:
        // Any other number, such as 0 or 6, gets this text, which unlike the five above is not
        // localized.
        return QString::fromUtf8(kUndefinedQuestionType);
    }
}

void TWWindowControllerBase::showLogWithMessage(const QString &message, const QString &info)
{
    const QString dashes(65, QLatin1Char('-'));
    // noquote keeps the strings as they are, without the quotation marks and escapes QDebug adds
    // to a QString. The four lines are separate log records, so other output can fall between
    // them.
    qCInfo(lcKeloWidgets).noquote() << dashes;
    qCInfo(lcKeloWidgets).noquote() << message;
    qCInfo(lcKeloWidgets).noquote() << info;
    qCInfo(lcKeloWidgets).noquote() << dashes;
}
