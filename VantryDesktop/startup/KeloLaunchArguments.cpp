/*
 * Turns web-launch text into a slash-separated path and builds the colon-separated argument that
 * carries such a launch into a restarted program. The functions keep no state, and
 * percent-encoding in the input stays in the path.
 */
#include "startup/KeloLaunchArguments.h"

#include <QUrl>

std::optional<QString> KeloLaunchArguments::webLaunchPathFromAddress(const QString &address)
{
    const QString scheme = QString::fromLatin1(kKeloScheme);
    if (!address.startsWith(scheme, Qt::CaseSensitive))
        return std::nullopt;
    return address.mid(scheme.size());
}

std::optional<QString> KeloLaunchArguments::findLaunchArgument(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument.startsWith(QLatin1String(kKeloLaunchArgsPrefix)))
            return argument;
    }
    return std::nullopt;
}

bool KeloLaunchArguments::marksFailedUpdate(const QString &argument)
{
    const QString failed = QString::fromLatin1(kKeloLaunchArgsUpdateFailed);
    // The colon accepts trailing pairs but rejects a longer word that merely begins with the same
    // text.
    return argument == failed || argument.startsWith(failed + QLatin1Char(':'));
}

std::optional<QString> KeloLaunchArguments::webLaunchPathFromLaunchArgument(const QString &argument)
{
    const QStringList parts = argument.split(QLatin1Char(':'));
    const qsizetype pairs = parts.size() / 2;
    if (pairs == 0)
        return std::nullopt;
    // The marker itself is the first pair: keloLaunchArgs:updated:a:b:c has five parts, so two
    // pairs, and gives keloLaunchArgs/updated/a/b.
    return QStringList(parts.begin(), parts.begin() + pairs * 2).join(QLatin1Char('/'));
}

QString KeloLaunchArguments::relaunchArgument(const QMap<QString, QString> &webArgs)
{
    // An empty map leaves just this marker, still one whole pair when read back.
    QString argument = QString::fromLatin1(kKeloLaunchArgsUpdated);
    for (auto it = webArgs.cbegin(); it != webArgs.cend(); ++it) {
        argument += QLatin1Char(':') + QString::fromLatin1(QUrl::toPercentEncoding(it.key()));
        argument += QLatin1Char(':') + QString::fromLatin1(QUrl::toPercentEncoding(it.value()));
    }
    return argument;
}
