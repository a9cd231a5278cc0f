#pragma once
// What the preferences window shows and edits: the server environment (one of the presets or a typed
// API address) and the software-update test switches. Filled from the resolver and the user defaults
// when made; nothing changes outside it until save(), which sets the resolver up for the chosen
// environment and writes the switches to the user defaults and the settings file.

#include "frame/ServerEnvironments.h"

#include <QList>
#include <QObject>
#include <QString>

class TWDependencyResolver;
class UserDefaults;

// What the window says when the typed API address cannot be used.
inline constexpr char kInvalidServerAddressMessage[]
    = "Enter an http:// or https:// address with a host name.";

// The eight choices of the environment group, the presets in the order a typed address is matched
// against them.
enum class ServerEnvironmentChoice { Development, QA, Test1, Test2, Production, Localhost, Beta, Custom };

// One preset of the group; the local one has an API address only.
struct TWServerPreset {
    ServerEnvironmentChoice choice;
    ServerEnvironment addresses;
};

class TWPreferencesViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString serverSetting READ serverSetting WRITE setServerSetting NOTIFY serverSettingChanged)
    Q_PROPERTY(QString serverSearchSetting READ serverSearchSetting NOTIFY serverSearchSettingChanged)
    Q_PROPERTY(QString serverLtiSetting READ serverLtiSetting NOTIFY serverLtiSettingChanged)
    Q_PROPERTY(
        QString webInstructorUrlSetting READ webInstructorUrlSetting NOTIFY webInstructorUrlSettingChanged)
    Q_PROPERTY(bool isTestUpdate READ isTestUpdate WRITE setIsTestUpdate NOTIFY isTestUpdateChanged)
    Q_PROPERTY(bool isTestUpdateRequired READ isTestUpdateRequired WRITE setIsTestUpdateRequired NOTIFY
            isTestUpdateRequiredChanged)
    Q_PROPERTY(QString testUpdateVersion READ testUpdateVersion WRITE setTestUpdateVersion NOTIFY
            testUpdateVersionChanged)
    Q_PROPERTY(
        QString ignoredVersion READ ignoredVersion WRITE setIgnoredVersion NOTIFY ignoredVersionChanged)
public:
    // The presets of the build's server environments, in their matching order.
    static QList<TWServerPreset> standardPresets();

    // The resolver and the defaults must outlive the model; presets stand in for the standard ones
    // (tests point the local one at their own service).
    TWPreferencesViewModel(TWDependencyResolver &resolver, UserDefaults &defaults,
        QList<TWServerPreset> presets = standardPresets(), QObject *parent = nullptr);
    ~TWPreferencesViewModel() override;

    QString serverSetting() const { return m_serverSetting; }
    // Stores the address and selects the preset whose API address is exactly this text, else custom.
    void setServerSetting(const QString &serverSetting);
    QString serverSearchSetting() const { return m_serverSearchSetting; }
    QString serverLtiSetting() const { return m_serverLtiSetting; }
    QString webInstructorUrlSetting() const { return m_webInstructorUrlSetting; }

    ServerEnvironmentChoice selectedEnvironment() const { return m_selected; }
    bool isDevelopmentSelected() const { return m_selected == ServerEnvironmentChoice::Development; }
    bool isQASelected() const { return m_selected == ServerEnvironmentChoice::QA; }
    bool isTest1Selected() const { return m_selected == ServerEnvironmentChoice::Test1; }
    bool isTest2Selected() const { return m_selected == ServerEnvironmentChoice::Test2; }
    bool isProductionSelected() const { return m_selected == ServerEnvironmentChoice::Production; }
    bool isLocalhostSelected() const { return m_selected == ServerEnvironmentChoice::Localhost; }
    bool isBetaSelected() const { return m_selected == ServerEnvironmentChoice::Beta; }
    bool isCustomSelected() const { return m_selected == ServerEnvironmentChoice::Custom; }

    // A preset's addresses (the local preset's API address alone, the other three stay as they are).
    void choosePreset(ServerEnvironmentChoice choice);
    // The custom choice: the addresses stay until an address is typed.
    void chooseCustom();

    // The custom address field's first text: the API address when the window opened.
    QString customServerPath() const { return m_customServerPath; }

    bool isTestUpdate() const { return m_isTestUpdate; }
    void setIsTestUpdate(bool isTestUpdate);
    bool isTestUpdateRequired() const { return m_isTestUpdateRequired; }
    void setIsTestUpdateRequired(bool isTestUpdateRequired);
    QString testUpdateVersion() const { return m_testUpdateVersion; }
    void setTestUpdateVersion(const QString &version);
    QString ignoredVersion() const { return m_ignoredVersion; }
    void setIgnoredVersion(const QString &version);
    // The application's version ("1.0.0"), for display and as the version fields' default.
    QString currentVersion() const { return m_currentVersion; }

    // Whether save() would take the API address.
    bool serverSettingIsUsable() const;
    // Sets the resolver up for the chosen environment (with the credentials file of its API host and no
    // web-launch path) and writes the switches to the user defaults and the settings file. An API address
    // that is not an http or https address with a host is refused: false, and nothing is changed.
    bool save();

signals:
    void serverSettingChanged(const QString &serverSetting);
    void serverSearchSettingChanged(const QString &serverSearchSetting);
    void serverLtiSettingChanged(const QString &serverLtiSetting);
    void webInstructorUrlSettingChanged(const QString &webInstructorUrlSetting);
    void selectedEnvironmentChanged(ServerEnvironmentChoice choice);
    void isTestUpdateChanged(bool isTestUpdate);
    void isTestUpdateRequiredChanged(bool isTestUpdateRequired);
    void testUpdateVersionChanged(const QString &version);
    void ignoredVersionChanged(const QString &version);

private:
    void setSelectedEnvironment(ServerEnvironmentChoice choice);
    void setServerSearchSetting(const QString &address);
    void setServerLtiSetting(const QString &address);
    void setWebInstructorUrlSetting(const QString &address);
    // The version default under key, or the application's version when it is absent or "(null)".
    QString versionDefault(const char *key) const;

    TWDependencyResolver &m_resolver;
    UserDefaults &m_defaults;
    QList<TWServerPreset> m_presets;

    QString m_serverSetting;
    QString m_serverSearchSetting;
    QString m_serverLtiSetting;
    QString m_webInstructorUrlSetting;
    ServerEnvironmentChoice m_selected = ServerEnvironmentChoice::Custom;
    QString m_customServerPath;
    bool m_isTestUpdate = false;
    bool m_isTestUpdateRequired = false;
    QString m_testUpdateVersion;
    QString m_ignoredVersion;
    QString m_currentVersion;
};
