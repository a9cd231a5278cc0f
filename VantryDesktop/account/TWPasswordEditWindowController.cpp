/*
 * Builds the change-password dialog and keeps it in step with its model. Typing pushes all three
 * texts into the model, and the model's stateChanged comes back through updateFromModel, which
 * reads the button and error state from it. Pressing Change Password pushes the texts once more
 * and leaves checking and sending to the model. When the model reports success, the notification
 * is posted and the dialog closed; windowWillClose then uses m_closed to run the on-close callback
 * at most once.
 */
#include "account/TWPasswordEditWindowController.h"

#include "account/AccountLog.h"

#include "bundle/Localizer.h"
#include "notifications/NotificationCenter.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The form's numbers depend on each other: 128 + 12 + 270 gives the form width of 410, and three
// rows of 30 with two gaps of 15 give its height of 120. Change one and the sum must follow.
constexpr int kWidth = 520;
constexpr int kHeight = 305;
constexpr int kFormLeft = 55;
constexpr int kFormTop = 50;
constexpr int kFormWidth = 410;
constexpr int kFormHeight = 120;
constexpr int kLabelWidth = 128;
constexpr int kColumnGap = 12;
constexpr int kFieldWidth = 270;
constexpr int kRowHeight = 30;
constexpr int kRowGap = 15;
constexpr int kButtonRowWidth = 305;
constexpr int kButtonRowHeight = 50;
constexpr int kButtonRowBottom = 30;
constexpr int kMessageAreaHeight = 40;

QString localized(const char *text)
{
    return Localizer::localizedString(QString::fromUtf8(text));
}

} // namespace

TWPasswordEditWindowController::TWPasswordEditWindowController(
    TWDependencyResolver &resolver, QObject *parent)
    : TWWindowControllerBase(parent)
    , m_model(std::make_unique<TWPasswordEditModel>(resolver))
{
    auto *dialog = new QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_dialog = dialog;
    dialog->setObjectName(QStringLiteral("TWPasswordEditWindow"));
    dialog->setWindowTitle(localized(kChangePasswordTitle));
    dialog->setFixedSize(kWidth, kHeight);
    dialog->setAutoFillBackground(true);
    QPalette background = dialog->palette();
    background.setColor(QPalette::Window, QColor::fromRgbF(0.93f, 0.93f, 0.93f));
    dialog->setPalette(background);
    setWindow(dialog);

    auto *form = new QWidget(dialog);
    form->setGeometry(kFormLeft, kFormTop, kFormWidth, kFormHeight);
    auto *labels = new QWidget(form);
    labels->setGeometry(0, 0, kLabelWidth, kFormHeight);
    m_fieldColumn = new QWidget(form);
    m_fieldColumn->setGeometry(kLabelWidth + kColumnGap, 0, kFieldWidth, kFormHeight);
    // Pointers to the members, so the loop can store each field it makes; the three arrays must
    // keep the same order.
    QLineEdit **fields[] = { &m_password, &m_updatedPassword, &m_confirmPassword };
    const char *titles[] = { "Old Password:", "New Password:", "Confirm Password:" };
    const char *names[] = { "password", "updatedPassword", "confirmPassword" };
    for (int row = 0; row < 3; ++row) {
        // Rows start at 0, 45 and 90 within the two columns, so a title and its field line up.
        const int top = row * (kRowHeight + kRowGap);
        QLabel *title = label(localized(titles[row]), QRect(0, top, kLabelWidth, kRowHeight));
        title->setParent(labels);
        title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QLineEdit *field = secureText(QRect(0, top, kFieldWidth, kRowHeight));
        field->setParent(m_fieldColumn);
        field->setObjectName(QString::fromLatin1(names[row]));
        connect(field, &QLineEdit::textEdited, this, &TWPasswordEditWindowController::controlTextDidChange);
        *fields[row] = field;
    }

    // Between the form and the buttons, tall enough for the toolkit's message line.
    auto *messageArea = new QWidget(dialog);
    // Runs from 175 to 215; the button row starts at 305 - 30 - 50 = 225, which leaves 10 between
    // them.
    messageArea->setGeometry(kFormLeft, kFormTop + kFormHeight + 5, kFormWidth, kMessageAreaHeight);
    addErrorMessageToView(messageArea);
    // The box goes into the field column because updateFromModel places it by a field's geometry,
    // which is relative to that column.
    addErrorBoxToView(m_fieldColumn);

    auto *buttons = new QWidget(dialog);
    buttons->setGeometry(kWidth - kButtonRowWidth, kHeight - kButtonRowBottom - kButtonRowHeight,
        kButtonRowWidth, kButtonRowHeight);
    m_cancelButton = button(
        localized("Cancel"), [this] { cancel(); }, QRect(0, 9, 115, 32));
    m_cancelButton->setParent(buttons);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_changePasswordButton = button(
        localized(kChangePasswordTitle), [this] { changePassword(); }, QRect(121, 9, 145, 32));
    m_changePasswordButton->setParent(buttons);
    m_changePasswordButton->setObjectName(QStringLiteral("changePasswordButton"));
    m_changePasswordButton->setDefault(true);
    // Matches the model's initial state by hand, since updateFromModel first runs when the model
    // signals a change.
    m_changePasswordButton->setEnabled(false);

    connect(dialog, &QDialog::finished, this, &TWPasswordEditWindowController::windowWillClose);
    connect(m_model.get(), &TWPasswordEditModel::stateChanged, this,
        &TWPasswordEditWindowController::updateFromModel);
    connect(m_model.get(), &TWPasswordEditModel::passwordUpdated, this, [this] {
        // Posted before the close, so the notification precedes the on-close callback. m_dialog is
        // a QPointer and reads null once the dialog has been destroyed.
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kPasswordUpdatedNotification), this);
        if (m_dialog)
            m_dialog->close();
    });
    hideError();
    m_password->setFocus();
}

TWPasswordEditWindowController::~TWPasswordEditWindowController()
{
    // The dialog goes with the controller; its closing must not call back into a half-destroyed one.
    if (m_dialog)
        m_dialog->disconnect(this);
    // Destroying the controller with its window still open therefore does not run the on-close
    // callback.
    m_closed = true;
    qCDebug(lcKeloAccount, "Change-password window released");
}

void TWPasswordEditWindowController::cancel()
{
    if (m_dialog)
        m_dialog->close();
}

void TWPasswordEditWindowController::changePassword()
{
    // textEdited reports typing only, so a text set by code would not have reached the model yet;
    // all three are handed over again before the check.
    m_model->setTexts(m_password->text(), m_updatedPassword->text(), m_confirmPassword->text());
    m_model->changePassword();
}

void TWPasswordEditWindowController::controlTextDidChange()
{
    m_model->setTexts(m_password->text(), m_updatedPassword->text(), m_confirmPassword->text());
}

void TWPasswordEditWindowController::updateFromModel()
{
    using Field = TWPasswordEditModel::Field;
    const TWPasswordEditModel &model = *m_model;
    // Set before the early return below, because the button follows the model whether or not an
    // error shows.
    m_changePasswordButton->setEnabled(model.isChangeButtonEnabled());
    if (!model.isErrorShown()) {
        if (errorIsVisible())
            hideError();
        return;
    }
    // Field::None gives a null pointer, and the message then appears without a box around a field.
    // For ConfirmPassword the box takes that field's rectangle, at 0, 90 and 270 by 30.
    const QLineEdit *field = model.errorField() == Field::OldPassword ? m_password
        : model.errorField() == Field::NewPassword                    ? m_updatedPassword
        : model.errorField() == Field::ConfirmPassword                ? m_confirmPassword
                                                                      : nullptr;
    if (field != nullptr)
        moveErrorRectToFrame(field->geometry(), model.errorMessage());
    else
        setError(model.errorMessage());
}

void TWPasswordEditWindowController::windowWillClose()
{
    // Sets the flag and tests its old value in one step: the first close passes, a later one
    // returns here.
    if (std::exchange(m_closed, true))
        return;
    // The callback is moved into a local first, so it stays alive while it runs even if it lets
    // this controller go.
    if (auto onClose = std::exchange(m_onClose, {}))
        onClose();
}
