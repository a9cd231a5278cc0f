#include "widgets/TWNumericFieldCheck.h"

#include "widgets/TWLabel.h"
#include "widgets/TWNumericInputFormatter.h"
#include "widgets/TWTextFieldWithError.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace {

constexpr int kMessageMaximumWidth = 260;

} // namespace

TWNumericFieldCheck::TWNumericFieldCheck(QLineEdit *field, Refusal refusal)
    : QObject(field)
    , m_field(field)
    , m_refusal(std::move(refusal))
{
    setObjectName(QStringLiteral("numericFieldCheck"));
}

TWNumericFieldCheck *TWNumericFieldCheck::watch(QLineEdit *field, Refusal refusal)
{
    auto *check = new TWNumericFieldCheck(field, std::move(refusal));
    field->installEventFilter(check);
    // An edit is told before its change: a text the program puts in meanwhile (a window answering the
    // keystroke) is part of the edit; one put in at any other time is the program's own.
    connect(field, &QLineEdit::textEdited, check, [check](const QString &text) {
        check->m_edited = true;
        check->m_editing = text;
    });
    connect(field, &QLineEdit::textChanged, check, [check](const QString &text) {
        if (!check->m_editing)
            check->m_edited = false;
        else if (text == *check->m_editing)
            check->m_editing.reset();
    });
    connect(field, &QLineEdit::textChanged, check, [check] {
        // A shown reason follows the text: gone once it is taken, renewed while it is not.
        if (check->m_label && !check->m_label->isHidden())
            check->check();
    });
    return check;
}

TWNumericFieldCheck *TWNumericFieldCheck::attach(QLineEdit *field, TWNumericInputFormatter *formatter)
{
    if (!field || !formatter)
        return nullptr;
    if (TWNumericFieldCheck *existing = of(field))
        return existing;
    formatter->setRefusesWholeText(true);
    field->setValidator(formatter);
    const QPointer<TWNumericInputFormatter> reader(formatter);
    return watch(field, [reader](const QString &text) {
        return reader ? reader->refusalMessage(text) : std::optional<QString>();
    });
}

TWNumericFieldCheck *TWNumericFieldCheck::attach(
    QLineEdit *field, Refusal refusal, const QString &rejectedKeyMessage)
{
    if (!field || !refusal)
        return nullptr;
    if (TWNumericFieldCheck *existing = of(field))
        return existing;
    TWNumericFieldCheck *check = watch(field, std::move(refusal));
    connect(field, &QLineEdit::inputRejected, check, [check, rejectedKeyMessage] {
        if (!rejectedKeyMessage.isEmpty())
            check->showMessage(rejectedKeyMessage);
    });
    return check;
}

TWNumericFieldCheck *TWNumericFieldCheck::attach(QLineEdit *field)
{
    return field
        ? attach(field, qobject_cast<TWNumericInputFormatter *>(const_cast<QValidator *>(field->validator())))
        : nullptr;
}

bool TWNumericFieldCheck::checkFields(QWidget *window)
{
    if (!window)
        return true;
    QLineEdit *refused = nullptr;
    for (QLineEdit *field : window->findChildren<QLineEdit *>()) {
        TWNumericFieldCheck *check = of(field);
        if (!check || !field->isVisibleTo(window) || !field->isEnabled())
            continue;
        if (!check->check() && !refused)
            refused = field;
    }
    if (!refused)
        return true;
    refused->setFocus();
    // Shown again after the focus moved: a field that lost it would otherwise say its own reason over it.
    of(refused)->check();
    return false;
}

TWNumericFieldCheck *TWNumericFieldCheck::of(const QLineEdit *field)
{
    return field ? field->findChild<TWNumericFieldCheck *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool TWNumericFieldCheck::check()
{
    if (!m_field || !m_refusal)
        return true;
    const std::optional<QString> refusal = m_refusal(m_field->text());
    if (refusal)
        showMessage(*refusal);
    else
        hideMessage();
    return !refusal;
}

void TWNumericFieldCheck::letGo()
{
    m_edited = false;
    m_editing.reset();
    hideMessage();
}

bool TWNumericFieldCheck::eventFilter(QObject *watched, QEvent *event)
{
    // A field being destroyed still sends events (its focus goes, it hides) once its line edit part is gone;
    // it is then no line edit any more, and nothing of it may be read.
    const auto *field = qobject_cast<QLineEdit *>(watched);
    if (field && field == parent()) {
        if (event->type() == QEvent::FocusOut) {
            // Said on the next turn of the loop: the focus also goes when the window hides or is destroyed,
            // and a label made for a window on its way out would crash it (this object goes with the field).
            QTimer::singleShot(0, this, [this] { check(); });
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                check();
        } else if (event->type() == QEvent::Hide && !field->window()->isHidden()) {
            // The field went from a window that stays (another question shown): so does what it said. A
            // window hidden whole takes the reason with it and brings it back as it shows again (a change of
            // its level hides and re-shows it).
            hideMessage();
        }
    }
    return QObject::eventFilter(watched, event);
}

void TWNumericFieldCheck::showMessage(const QString &message)
{
    QWidget *window = m_field ? m_field->window() : nullptr;
    if (!window)
        return;
    if (!m_label) {
        // On the window, over what lies under the field, so that no layout moves for it.
        m_label = new TWLabel(window);
        m_label->setObjectName(m_field->objectName() + QStringLiteral("RefusalLabel"));
        m_label->setWordWrap(true);
        m_label->setMaximumWidth(kMessageMaximumWidth);
        m_label->setStyleSheet(QStringLiteral(
            "QLabel { color: #cc1100; background: #fff6f4; border: 1px solid #cc1100; padding: 2px 4px; }"));
        connect(m_field.data(), &QObject::destroyed, m_label.data(), &QObject::deleteLater);
    }
    m_label->setText(message);
    m_label->adjustSize();
    // Under the field, kept inside the window; above it where the window ends below.
    QPoint place = m_field->mapTo(window, QPoint(0, m_field->height() + 2));
    if (place.y() + m_label->height() > window->height())
        place.setY(m_field->mapTo(window, QPoint(0, 0)).y() - m_label->height() - 2);
    place.setX(qBound(0, place.x(), qMax(0, window->width() - m_label->width())));
    m_label->move(place);
    m_label->raise();
    m_label->show();
    markField(true);
}

void TWNumericFieldCheck::hideMessage()
{
    if (m_label)
        m_label->hide();
    markField(false);
}

void TWNumericFieldCheck::markField(bool refused)
{
    // A form's field wears its red edge while it refuses; the edge this check did not set (a form's own
    // error) is left to the form.
    auto *field = qobject_cast<TWTextFieldWithError *>(m_field.data());
    // Posted again while it refuses: a form may have cleared every edge since (a keystroke clears them).
    if (!field || field->propertyName().isNull() || (!refused && !m_marked))
        return;
    m_marked = refused;
    TWTextFieldWithError::postError(this, field->propertyName().toLatin1().constData(), refused);
}
