#pragma once
// The ways a web launch reaches the application: a "kelo://" address, and the argument the updater
// starts the new version with ("keloLaunchArgs:updated:key:value..."), written and read here.

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

inline constexpr char kKeloScheme[] = "kelo://";
inline constexpr char kKeloLaunchArgsPrefix[] = "keloLaunchArgs";
inline constexpr char kKeloLaunchArgsUpdated[] = "keloLaunchArgs:updated";
inline constexpr char kKeloLaunchArgsUpdateFailed[] = "keloLaunchArgs:updateFailed";

class KeloLaunchArguments {
public:
    // What follows "kelo://" (case-sensitive); nothing for any other text.
    static std::optional<QString> webLaunchPathFromAddress(const QString &address);

    // The first argument that begins with "keloLaunchArgs", or nothing.
    static std::optional<QString> findLaunchArgument(const QStringList &arguments);
    // Whether the argument is the one the updater starts the old version with after it could not install
    // the update ("keloLaunchArgs:updateFailed", alone or with the web-launch pairs after it).
    static bool marksFailedUpdate(const QString &argument);
    // The argument's parts taken in pairs and joined with "/" (an odd last part is dropped); nothing
    // when there is no whole pair.
    static std::optional<QString> webLaunchPathFromLaunchArgument(const QString &argument);

    // The relaunch argument for the web-launch arguments still to be honoured. Keys and values are
    // percent-encoded, so a token holding ":", "/" or "%" reads back unchanged through the path that
    // the web-launch service decodes.
    static QString relaunchArgument(const QMap<QString, QString> &webArgs);
};
