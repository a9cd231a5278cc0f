#pragma once
// The toolkit of the application's windows. As a base class it owns a window and gives forms their inline
// error display (a red frame with a warning icon around the field in error, and a message line under the
// form); its class operations are the error alerts, the remote-id rule, the question-type labels and the
// small widget factories every window and view builds with.
//
// Frames given to the factories are Qt frames (top-left origin) in the parent the caller adds the widget to;
// the caller owns what a factory returns once it adds it to its view.

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TWClickableTextField;
class TWImageButtonCell;

// Texts the toolkit shows.
inline constexpr char kErrorTitle[] = "Error";
inline constexpr char kNetworkErrorMessage[]
    = "An error occurred. Please check your network connection and try again.";
inline constexpr char kInitialErrorMessage[] = "Error message.";
inline constexpr char kUndefinedQuestionType[] = "Undefined question type";

class TWWindowControllerBase : public QObject {
    Q_OBJECT
public:
    explicit TWWindowControllerBase(QObject *parent = nullptr);
    ~TWWindowControllerBase() override;

    // The controller's window, which it owns (deleted with the controller).
    QWidget *window() const { return m_window; }
    void setWindow(QWidget *window);

    // Inline error display. Its three parts (the field frame, its icon and the message area) are shown
    // and hidden on their own; the error counts as visible while any of them is shown.
    QWidget *errorMessageView() const { return m_errorMessageView; }
    QLabel *errorMessage() const { return m_errorMessage; }
    QLabel *errorMessageIcon() const { return m_errorMessageIcon; }
    QFrame *errorBox() const { return m_errorBox; }
    QLabel *errorBoxIcon() const { return m_errorBoxIcon; }
    bool formHasError() const { return m_formHasError; }

    // Adds the field frame and its icon to a form view (once per form, after its content exists).
    void addErrorBoxToView(QWidget *view);
    // Lays the message area out along the bottom edge of view (40 high, the icon at its left) and adds it.
    void addErrorMessageToView(QWidget *view);
    // A form-level error: the message and the icon at the last field position, no field frame.
    void setError(const QString &message);
    // An error at one field: the red frame on frame (normally the field's geometry), the icon inside its
    // right end, and the message.
    void moveErrorRectToFrame(const QRect &frame, const QString &message);
    bool errorIsVisible() const;
    void hideError();

    // Eight characters read as four hexadecimal pairs, valid when the first three exclusive-ored give the
    // fourth; a null or empty id is valid. A pair is read as a scanner reads hexadecimal (leading blanks
    // skipped, up to the first non-digit, no digit is 0), so the characters are not checked.
    static bool isValidInstructorRemoteID(const QString &remoteId);

    // Modal error alerts with the alert icon; a null title or message stands for the default text.
    static void showErrorWithTitle(const QString &title, const QString &message);
    static void showErrorWithMessage(const QString &message);

    // The system font at a size (in pixels, as the layouts measure).
    static QFont systemFont(qreal size);

    // Factories.
    static QLabel *createImageRowWithImage(const QPixmap &image, bool hidden, const QString &toolTip);
    // A label for a table cell: one line truncated at the end unless it wraps.
    static QLabel *createTextFieldWithStringValue(const QString &stringValue, bool textWraps,
        const QColor &textColor, const QFont &font, bool selectable);
    // An image-only button for a table row; action gets the button, whose row() tells the row.
    static TWImageButtonCell *createImageButton(bool hidden, qint64 row, QObject *target,
        std::function<void(TWImageButtonCell *)> action, const QString &toolTip, const QIcon &image);
    // A label of the localized text: one line, system font 12, left-aligned, no frame or background.
    static QLabel *label(const QString &text, const QRect &frame);
    static void setupLabel(QLabel *field, const QString &text);
    // A light grey separator line.
    static QWidget *line(const QRect &frame);
    // A flat button with a picture (a named image of the resources, or none) and a coloured title; action
    // runs while target lives.
    static QPushButton *button(const QString &title, const QColor &textColor, const QString &imageName,
        QObject *target, std::function<void()> action, const QRect &frame);
    QPushButton *button(const QString &title, const QColor &textColor, const QString &imageName,
        std::function<void()> action, const QRect &frame);
    // A bordered push button; an empty title leaves it untitled.
    static QPushButton *button(
        const QString &title, QObject *target, std::function<void()> action, const QRect &frame);
    QPushButton *button(const QString &title, std::function<void()> action, const QRect &frame);
    // A link label (see setupLabel) running action with parentObject as its context.
    static TWClickableTextField *clickableLabel(const QString &text,
        std::function<void(TWClickableTextField *)> action, QObject *parentObject, const QRect &frame);
    static TWClickableTextField *clickableLabel(const QString &text,
        std::function<void(TWClickableTextField *)> action, QObject *parentObject, const QRect &frame,
        const QColor &textColor);
    // An editable text field and a password field (system font 13.5, square frame).
    QLineEdit *textField(const QRect &frame);
    QLineEdit *secureText(const QRect &frame);
    static QRadioButton *createRadioButtonWithFrame(const QRect &frame, const QString &title);
    static QCheckBox *createCheckboxButtonWithTitle(const QString &title, const QRect &frame);

    // The height the string needs when wrapped to columnWidth, without margins (the row takes no part).
    static qreal getHeightOfRowAtIndex(qint64 row, qreal columnWidth, const QString &string);
    // The process-wide label the heights are measured with.
    static QLabel *dummyTextField();
    // "Multiple Choice", "Numeric", "Short Answer", "Long Answer", "Target" for 1 to 5.
    static QString getQuestionTypeLabelForQuestionType(int questionType);
    // Logs the message and the info between two lines of dashes.
    static void showLogWithMessage(const QString &message, const QString &info);

private:
    QPointer<QWidget> m_window;
    bool m_formHasError = false;
    // Owned here until a form view takes them.
    QPointer<QWidget> m_errorMessageView;
    QPointer<QLabel> m_errorMessage;
    QPointer<QLabel> m_errorMessageIcon;
    QPointer<QFrame> m_errorBox;
    QPointer<QLabel> m_errorBoxIcon;
};
