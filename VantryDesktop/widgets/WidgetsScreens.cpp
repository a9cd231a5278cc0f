// The shared toolkit's entries in the screenshot gallery: the alert windows and a form built with the
// window-controller base's factories.
#include "widgets/TWAlertPresenter.h"
#include "widgets/TWAlertWindowController.h"
#include "widgets/TWClickableTextField.h"
#include "widgets/TWColor.h"
#include "widgets/TWWindowControllerBase.h"

#include "gallery/GalleryText.h"
#include "gallery/ScreenGallery.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The gallery owns the window it renders; the controller goes with it.
template <typename Controller> std::unique_ptr<QWidget> windowOf(Controller *controller, QWidget *window)
{
    // Deleting the window emits destroyed from its QObject destructor, and the lambda then deletes
    // the controller. By that time the widget part of the window is already gone, so a
    // controller's destructor must not use its window as a widget.
    QObject::connect(window, &QObject::destroyed, [controller] { delete controller; });
    return std::unique_ptr<QWidget>(window);
}

std::unique_ptr<QWidget> endSessionAlert()
{
    auto *controller
        = new TWAlertWindowController(QString::fromUtf8(kAlertWindow), QStringLiteral("End Session"),
            QStringLiteral(
                "Are you sure you want to end this session? Students will no longer be able to answer."));
    // The gallery only renders the window, so the handlers do nothing; they are there because each
    // button is added together with its action.
    controller->addDefaultButtonWithTitle(QStringLiteral("End Session"), [] {});
    controller->addAlternateButtonWithTitle(QStringLiteral("Cancel"), [] {});
    return windowOf(controller, controller->window());
}

std::unique_ptr<QWidget> gradebookAlert()
{
    // The sentence is passed in three pieces: the text before the link, the words of the link
    // itself, and the full stop after it.
    auto *controller = new TWAlertWindowController(QString::fromUtf8(kAutologinTokenLoadErrorAlertWindow),
        QStringLiteral("The gradebook could not be opened"),
        QStringLiteral(
            "Something went wrong while signing you in to the gradebook. You can open it yourself in"),
        QStringLiteral("the KELO web application"), QStringLiteral("."));
    controller->addDefaultButtonWithTitle(QStringLiteral("OK"), [] {});
    return windowOf(controller, controller->window());
}

std::unique_ptr<QWidget> updateErrorAlert()
{
    // Only an identifier and a download URL are passed here, no title or message, unlike in the
    // two alerts above.
    auto *controller = new TWAlertWindowController(
        QString::fromUtf8(kAutoUpdateErrorAlertWindow), QUrl(QStringLiteral("https://example.org/download")));
    controller->updateDefaultButtonActionWithHandler([] {});
    return windowOf(controller, controller->window());
}

// A sign-in-like form laid out with the factories, with one field in error.
class FactoryForm : public TWWindowControllerBase {
public:
    FactoryForm()
    {
        auto *view = new QWidget;
        view->setFixedSize(380, 270);
        view->setWindowTitle(QStringLiteral("Edit Profile"));
        QPalette colors = view->palette();
        colors.setColor(QPalette::Window, TWColor::createCourseWindowBackgroundColor());
        // Background filling makes the widget paint itself with the palette's Window colour set
        // just above.
        view->setPalette(colors);
        view->setAutoFillBackground(true);
        // Must come before the first add(), which makes each control a child of window().
        setWindow(view);

        add(label(QStringLiteral("Email"), QRect(20, 20, 100, 20)));
        QLineEdit *email = textField(QRect(20, 42, 340, 26));
        email->setText(QStringLiteral("instructor@example.org"));
        add(email);
        add(label(QStringLiteral("Remote ID"), QRect(20, 78, 100, 20)));
        QLineEdit *remote = textField(QRect(20, 100, 340, 26));
        remote->setText(QStringLiteral("11223301"));
        add(remote);
        // The message area sits under the fields it speaks of, above the buttons it does not.
        auto *messageArea = new QWidget(view);
        // The area spans y 130 to 170, between the lower edge of the Remote ID field (100 + 26 =
        // 126) and the separator at 178.
        messageArea->setGeometry(20, 130, 340, 40);
        add(line(QRect(20, 178, 340, 1)));
        add(clickableLabel(
            QStringLiteral("Forgot your password?"), [](TWClickableTextField *) {}, this,
            QRect(20, 188, 200, 20)));
        add(button(
            QStringLiteral("Cancel"), [] {}, QRect(180, 222, 85, 30)));
        // Save ends at 275 + 85 = 360, the same right edge as the fields (20 + 340), and leaves a
        // gap of 10 after Cancel, which ends at 265.
        QPushButton *save = button(
            QStringLiteral("Save"), [] {}, QRect(275, 222, 85, 30));
        // The view is a plain QWidget and not a QDialog, so this gives the button its default look
        // but no handling of the Enter key.
        save->setDefault(true);
        add(save);

        addErrorBoxToView(view);
        addErrorMessageToView(messageArea);
        // The field is a child of the same view that received the error box, so its geometry is
        // already in the right coordinates. The box and the message are added first, then moved
        // and filled here.
        moveErrorRectToFrame(remote->geometry(), QStringLiteral("Not a valid remote ID"));
    }

private:
    // Hands ownership to the window, which deletes its children with itself. Controls are added
    // before the window is first shown, so they appear along with it.
    void add(QWidget *widget) { widget->setParent(window()); }
};

// The application's alerts as the presenter shows them: an error with its one button, and a question.
std::unique_ptr<QWidget> presentedError()
{
    Alert alert;
    alert.messageText = GalleryText::outside(QStringLiteral("Could not connect."));
    alert.informativeText
        = GalleryText::outside(QStringLiteral("Please check your network connection and try again."));
    auto controller = TWAlertPresenter::alertWindowFor(alert, [](int) {});
    // Read before release() is called: the order in which call arguments are evaluated is
    // unspecified, and the smart pointer is null once released.
    QDialog *window = controller->window();
    return windowOf(controller.release(), window);
}

std::unique_ptr<QWidget> presentedQuestion()
{
    Alert alert;
    alert.messageText = QStringLiteral("Delete Session");
    alert.informativeText = QStringLiteral("Are you sure you want to delete this session?");
    alert.buttons = { QStringLiteral("Delete"), QStringLiteral("Cancel") };
    // An index into buttons, so 0 marks Delete. It has to change if the order of the buttons does.
    alert.destructiveButton = 0;
    auto controller = TWAlertPresenter::alertWindowFor(alert, [](int) {});
    QDialog *window = controller->window();
    return windowOf(controller.release(), window);
}

std::unique_ptr<QWidget> factoryForm()
{
    auto *form = new FactoryForm;
    return windowOf(form, form->window());
}

// These objects are built during static initialisation, before main. Each ties a window name and a
// variant name to the function that builds the window; entries for the same window, such as the
// two for TWAlertPresenter, differ in the variant.
const ScreenGallery::Registration alertEndSession(
    QStringLiteral("TWAlertWindow"), QStringLiteral("end-session"), endSessionAlert);
const ScreenGallery::Registration alertGradebook(
    QStringLiteral("TWAutologinTokenLoadErrorAlertWindow"), QStringLiteral("with-link"), gradebookAlert);
const ScreenGallery::Registration alertUpdate(
    QStringLiteral("TWAutoUpdateErrorAlertWindow"), QStringLiteral("layout-texts"), updateErrorAlert);
const ScreenGallery::Registration presenterError(
    QStringLiteral("TWAlertPresenter"), QStringLiteral("error"), presentedError);
const ScreenGallery::Registration presenterQuestion(
    QStringLiteral("TWAlertPresenter"), QStringLiteral("question"), presentedQuestion);
const ScreenGallery::Registration formWithError(
    QStringLiteral("TWWindowControllerBase"), QStringLiteral("factories-field-error"), factoryForm);

} // namespace
