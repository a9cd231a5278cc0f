#pragma once
// A text field that marks itself wrong when a form says so: a red border and a small warning icon at its
// right end. Forms never talk to the field; they post "setErrorForTextField" naming the key path the field
// is bound to, and every field bound to that key path takes the new state and repaints.

#include "observation/Observation.h"

#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QString>

// The notification the forms post, and its keys.
inline constexpr char kSetErrorForTextFieldNotification[] = "setErrorForTextField";
inline constexpr char kSetErrorPropertyNameKey[] = "propertyName";
inline constexpr char kSetErrorHasErrorKey[] = "hasError";
// The binding that names the field's property.
inline constexpr char kValueBinding[] = "value";

struct Notification;

class TWTextFieldWithError : public QLineEdit {
    Q_OBJECT
public:
    explicit TWTextFieldWithError(QWidget *parent = nullptr);
    ~TWTextFieldWithError() override;

    // The key path the "value" binding is bound to; null while unbound.
    const QString &propertyName() const { return m_propertyName; }
    bool hasError() const { return m_hasError; }

    // Starts listening for form errors (clearing any error); the owning form calls it once its fields exist.
    void setup();
    // Stops listening; the owning form calls it before the field goes.
    void cleanup();

    // Binds the field to keyPath of object ("self." at its start names object itself): the field shows
    // the value and writes what the user finished typing back (a field whose validator is a numeric
    // formatter shows and writes numbers through it; set it before binding). The "value" binding also
    // names the field.
    void bind(const QString &binding, QObject *object, const QString &keyPath);

    // The handler of "setErrorForTextField": takes the state when the notification names this field's
    // property, and repaints.
    void setError(const Notification &notification);

    // What a form posts to mark (or clear) the fields bound to keyPath.
    static void postError(QObject *sender, const char *keyPath, bool hasError);
    // Writes back what is typed but not yet written in the window's fields, as a form does before it
    // checks its model: the field being edited, and fields changed without the focus (pasted into).
    static void commitEditing(QWidget *window);

    // The warning icon, drawn once and shared by all fields.
    static const QPixmap &errorIndicatorImage();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The bound value as the field shows it (through a numeric formatter when it has one).
    QString displayText(const KeyValueChange &change) const;
    void writeBack();

    QString m_propertyName;
    bool m_hasError = false;
    QPointer<QObject> m_boundObject;
    QString m_boundKeyPath;
    Observation m_valueObservation;
};
