#include "widgets/TWTextFieldWithError.h"

#include "widgets/TWImages.h"
#include "widgets/TWNumericInputFormatter.h"
#include "widgets/WidgetsLog.h"

#include "notifications/NotificationCenter.h"

#include <QPainter>
#include <QStringList>

namespace {

constexpr qreal kIconSize = 15;
constexpr qreal kIconRightInset = 20;
constexpr qreal kBorderWidth = 5;

// The key path relative to the bound object: a leading "self" names the object itself.
QString relativeKeyPath(const QString &keyPath)
{
    QStringList segments = keyPath.split(QLatin1Char('.'));
    while (segments.size() > 1 && segments.first() == QLatin1String("self"))
        segments.removeFirst();
    return segments.join(QLatin1Char('.'));
}

} // namespace

QString TWTextFieldWithError::displayText(const KeyValueChange &change) const
{
    if (!change.hasNewValue())
        return QString();
    bool isNumber = false;
    const double number = change.newValue.toDouble(&isNumber);
    const auto *numeric = qobject_cast<const TWNumericInputFormatter *>(validator());
    if (numeric != nullptr && isNumber)
        return numeric->stringFromNumber(number);
    return change.newValue.toString();
}

TWTextFieldWithError::TWTextFieldWithError(QWidget *parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::editingFinished, this, &TWTextFieldWithError::writeBack);
}

TWTextFieldWithError::~TWTextFieldWithError()
{
    cleanup();
}

void TWTextFieldWithError::setup()
{
    m_hasError = false;
    NotificationCenter::defaultCenter().removeObserver(
        this, QString::fromUtf8(kSetErrorForTextFieldNotification));
    NotificationCenter::defaultCenter().addObserver(this,
        QString::fromUtf8(kSetErrorForTextFieldNotification), nullptr,
        [this](const Notification &notification) { setError(notification); });
    update();
}

void TWTextFieldWithError::cleanup()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

void TWTextFieldWithError::bind(const QString &binding, QObject *object, const QString &keyPath)
{
    if (binding != QLatin1String(kValueBinding)) {
        qCWarning(lcKeloWidgets) << "A text field has no binding" << binding;
        return;
    }
    m_propertyName = keyPath;
    m_boundObject = object;
    m_boundKeyPath = relativeKeyPath(keyPath);
    m_valueObservation = Observation();
    if (object == nullptr)
        return;
    m_valueObservation = observe(
        object, m_boundKeyPath,
        [this](const KeyValueChange &change) {
            if (!hasFocus() || !isModified())
                setText(displayText(change));
        },
        ObservingOption::Initial, this);
}

void TWTextFieldWithError::writeBack()
{
    if (m_boundObject == nullptr || !isModified())
        return;
    // Walk the key path to the object that holds the last property.
    QObject *holder = m_boundObject;
    const QStringList segments = m_boundKeyPath.split(QLatin1Char('.'));
    for (qsizetype i = 0; i + 1 < segments.size() && holder != nullptr; ++i)
        holder = holder->property(segments.at(i).toUtf8().constData()).value<QObject *>();
    if (holder == nullptr)
        return;
    // A numeric field writes the number its formatter reads (the empty text is 0), never a text.
    QVariant value = text();
    if (const auto *numeric = qobject_cast<const TWNumericInputFormatter *>(validator())) {
        const std::optional<double> number = numeric->getObjectValue(text());
        if (!number)
            return;
        // A text the field refuses ("-3", "1.234") stays unwritten, as typed: the model keeps what it had,
        // and the field's check says why at the save, before the form's own checks.
        if (numeric->refusesWholeText() && numeric->refusalMessage(text()))
            return;
        value = *number;
    }
    setModified(false);
    if (!holder->setProperty(segments.last().toUtf8().constData(), value))
        qCWarning(lcKeloWidgets) << "A text field could not write" << m_boundKeyPath;
}

void TWTextFieldWithError::setError(const Notification &notification)
{
    // An unbound field has no name, and a notification without one names no field.
    const QVariant name = notification.userInfo.value(QString::fromUtf8(kSetErrorPropertyNameKey));
    if (m_propertyName.isNull() || !name.isValid() || name.toString() != m_propertyName)
        return;
    m_hasError = notification.userInfo.value(QString::fromUtf8(kSetErrorHasErrorKey)).toBool();
    // The state shows at once, not at whatever draws the field next.
    update();
}

const QPixmap &TWTextFieldWithError::errorIndicatorImage()
{
    static const QPixmap image
        = TWImages::pixmap(QString::fromUtf8(kErrorIndicatorImage), QSize(int(kIconSize), int(kIconSize)));
    return image;
}

void TWTextFieldWithError::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    if (!m_hasError)
        return;
    const QRectF bounds = rect();
    QPainter painter(this);
    painter.drawPixmap(
        QRectF(bounds.width() - kIconRightInset, bounds.height() * 0.5 - kIconSize / 2, kIconSize, kIconSize),
        errorIndicatorImage(), QRectF(errorIndicatorImage().rect()));
    // The line runs along the edge, so half of it shows inside the field.
    painter.setPen(QPen(Qt::red, kBorderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(bounds);
}

void TWTextFieldWithError::postError(QObject *sender, const char *keyPath, bool hasError)
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kSetErrorForTextFieldNotification), sender,
        { { QString::fromLatin1(kSetErrorPropertyNameKey), QString::fromLatin1(keyPath) },
            { QString::fromLatin1(kSetErrorHasErrorKey), hasError } });
}

void TWTextFieldWithError::commitEditing(QWidget *window)
{
    if (window == nullptr)
        return;
    for (TWTextFieldWithError *field : window->findChildren<TWTextFieldWithError *>())
        if (field->isModified())
            emit field->editingFinished();
}
