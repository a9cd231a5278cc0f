/*
 * Keeps the draft that the preferences window edits, from loading it out of the resolver and the
 * user defaults to writing it back. Edits of the API address go through setServerSetting, which
 * also works out the selected environment by comparing text, while choosePreset replaces the
 * addresses in one go and then fixes the selection itself. The setters signal only a real change,
 * so two-way bindings settle instead of echoing. Saving checks the API address first, then updates
 * the resolver, the defaults and the settings file in that order.
 */
#include "preferences/TWPreferencesViewModel.h"

#include "frame/KeloCache.h"
#include "frame/PreferencesPlist.h"
#include "frame/SettingsKeys.h"
#include "frame/TWDependencyResolver.h"
#include "preferences/PreferencesLog.h"

#include "bundle/BundleInfo.h"
#include "defaults/UserDefaults.h"

#include <QUrl>

// Custom has no entry here: it is what setServerSetting falls back to when no address matches.
// Where two entries share an API address, the earlier one wins for a typed address, so reordering
// the list can change the selection.
QList<TWServerPreset> TWPreferencesViewModel::standardPresets()
{
    using C = ServerEnvironmentChoice;
    return {
        { C::Development,
            { DEV_SERVER_PATH, DEV_SERVER_SEARCH_PATH, DEV_SERVER_LTI_PATH, DEV_INSTRUCTOR_WEB_SERVER } },
        { C::QA, { QA_SERVER_PATH, QA_SERVER_SEARCH_PATH, QA_SERVER_LTI_PATH, QA_INSTRUCTOR_WEB_SERVER } },
        { C::Test1,
            { TEST1_SERVER_PATH, TEST1_SERVER_SEARCH_PATH, TEST1_SERVER_LTI_PATH,
                TEST1_INSTRUCTOR_WEB_SERVER } },
        { C::Test2,
            { TEST2_SERVER_PATH, TEST2_SERVER_SEARCH_PATH, TEST2_SERVER_LTI_PATH,
                TEST2_INSTRUCTOR_WEB_SERVER } },
        { C::Production, ServerEnvironments::production() },
        { C::Localhost, { LOCAL_SERVER_PATH, {}, {}, {} } },
        { C::Beta,
            { BETA_SERVER_PATH, BETA_SERVER_SEARCH_PATH, BETA_SERVER_LTI_PATH, BETA_INSTRUCTOR_WEB_SERVER } },
    };
}

// Loading runs before anyone can connect to the model, so signals emitted here reach no one; the
// window reads the first values through the getters.
TWPreferencesViewModel::TWPreferencesViewModel(
    TWDependencyResolver &resolver, UserDefaults &defaults, QList<TWServerPreset> presets, QObject *parent)
    : QObject(parent)
    , m_resolver(resolver)
    , m_defaults(defaults)
    , m_presets(std::move(presets))
{
    // Goes through the setter rather than the member so that the matching preset is selected from
    // the start.
    setServerSetting(resolver.currentServerString());
    m_serverSearchSetting = resolver.currentSearchServerString();
    m_serverLtiSetting = resolver.currentLtiServerString();
    m_webInstructorUrlSetting = resolver.currentWebInstructorLaunchString();
    m_isTestUpdate = defaults.boolForKey(QString::fromLatin1(kDoTestUpdate));
    m_isTestUpdateRequired = defaults.boolForKey(QString::fromLatin1(kTestUpdateIsRequired));
    // The version as the update check names versions ("1.0.0"): the skipped version is compared with the
    // offered one, so the fields that default to this one must hold the same kind (not the build number).
    m_currentVersion = BundleInfo::shortVersionString();
    // Both version reads must follow the assignment of m_currentVersion, which versionDefault
    // returns as its fallback.
    m_ignoredVersion = versionDefault(kSkipVersion);
    m_testUpdateVersion = versionDefault(kTestUpdateVersion);
    // A copy taken once: later typing or preset choices change m_serverSetting but not this text.
    m_customServerPath = m_serverSetting;
    qCDebug(lcKeloPreferences, "Preferences model made");
}

TWPreferencesViewModel::~TWPreferencesViewModel()
{
    qCDebug(lcKeloPreferences, "Preferences model released");
}

// A stored string that is empty but not null is returned as it is; it does not fall back to the
// application's version.
QString TWPreferencesViewModel::versionDefault(const char *key) const
{
    const QString version = m_defaults.stringForKey(QString::fromLatin1(key));
    if (version.isNull() || version == QLatin1String(kMissingVersionText))
        return m_currentVersion;
    return version;
}

// The selection is worked out again even when the address is unchanged, so passing the same text
// after chooseCustom brings the matching preset back. The address signal goes out first: a
// listener that reads selectedEnvironment during it still sees the old choice. A trailing slash
// more or less is enough to give Custom.
void TWPreferencesViewModel::setServerSetting(const QString &serverSetting)
{
    if (m_serverSetting != serverSetting) {
        m_serverSetting = serverSetting;
        emit serverSettingChanged(serverSetting);
    }
    ServerEnvironmentChoice matching = ServerEnvironmentChoice::Custom;
    for (const TWServerPreset &preset : std::as_const(m_presets)) {
        if (preset.addresses.server == serverSetting) {
            matching = preset.choice;
            break;
        }
    }
    setSelectedEnvironment(matching);
}

void TWPreferencesViewModel::setSelectedEnvironment(ServerEnvironmentChoice choice)
{
    if (m_selected == choice)
        return;
    m_selected = choice;
    emit selectedEnvironmentChanged(choice);
}

// A choice that has no preset, such as Custom with the standard list, runs through the loop and
// changes nothing.
void TWPreferencesViewModel::choosePreset(ServerEnvironmentChoice choice)
{
    for (const TWServerPreset &preset : std::as_const(m_presets)) {
        if (preset.choice != choice)
            continue;
        // This can select an earlier preset with the same address for a moment. If Test1 and Beta
        // shared one, choosing Beta from Custom would select Test1 here and Beta below, with a
        // signal for each.
        setServerSetting(preset.addresses.server);
        // The local service answers the API alone: searches, LTI and the web pages stay where they were.
        if (choice != ServerEnvironmentChoice::Localhost) {
            setServerSearchSetting(preset.addresses.searchServer);
            setServerLtiSetting(preset.addresses.ltiServer);
            setWebInstructorUrlSetting(preset.addresses.webInstructorLaunch);
        }
        // Two presets with one API address select the first; the one chosen is the one shown.
        setSelectedEnvironment(choice);
        return;
    }
}

void TWPreferencesViewModel::chooseCustom()
{
    setSelectedEnvironment(ServerEnvironmentChoice::Custom);
}

void TWPreferencesViewModel::setServerSearchSetting(const QString &address)
{
    if (m_serverSearchSetting == address)
        return;
    m_serverSearchSetting = address;
    emit serverSearchSettingChanged(address);
}

void TWPreferencesViewModel::setServerLtiSetting(const QString &address)
{
    if (m_serverLtiSetting == address)
        return;
    m_serverLtiSetting = address;
    emit serverLtiSettingChanged(address);
}

void TWPreferencesViewModel::setWebInstructorUrlSetting(const QString &address)
{
    if (m_webInstructorUrlSetting == address)
        return;
    m_webInstructorUrlSetting = address;
    emit webInstructorUrlSettingChanged(address);
}

void TWPreferencesViewModel::setIsTestUpdate(bool isTestUpdate)
{
    if (m_isTestUpdate == isTestUpdate)
        return;
    m_isTestUpdate = isTestUpdate;
    emit isTestUpdateChanged(isTestUpdate);
}

void TWPreferencesViewModel::setIsTestUpdateRequired(bool isTestUpdateRequired)
{
    if (m_isTestUpdateRequired == isTestUpdateRequired)
        return;
    m_isTestUpdateRequired = isTestUpdateRequired;
    emit isTestUpdateRequiredChanged(isTestUpdateRequired);
}

void TWPreferencesViewModel::setTestUpdateVersion(const QString &version)
{
    if (m_testUpdateVersion == version)
        return;
    m_testUpdateVersion = version;
    emit testUpdateVersionChanged(version);
}

void TWPreferencesViewModel::setIgnoredVersion(const QString &version)
{
    if (m_ignoredVersion == version)
        return;
    m_ignoredVersion = version;
    emit ignoredVersionChanged(version);
}

// Asks the same check as save(), so the two cannot disagree about the same text.
bool TWPreferencesViewModel::serverSettingIsUsable() const
{
    return ServerEnvironments::serviceBaseAddress(m_serverSetting).has_value();
}

// The result tells whether the address was accepted, not whether everything reached the disk: a
// failed write of the defaults or the settings file is logged and true is still returned.
bool TWPreferencesViewModel::save()
{
    // A half-formed address would send every request, and the credentials file's name, somewhere
    // unintended: it is refused before anything changes.
    const std::optional<QString> server = ServerEnvironments::serviceBaseAddress(m_serverSetting);
    if (!server) {
        qCWarning(lcKeloPreferences).noquote()
            << "Not an http or https address, not saved:" << m_serverSetting;
        return false;
    }
    // QUrl's host leaves out scheme, port and path: a server at localhost on port 8080 gives just
    // localhost for the credentials path.
    const QString host = QUrl(*server).host();
    // The resolver gets the address as serviceBaseAddress returned it, which need not be the typed
    // text; the other three go in as the model holds them.
    m_resolver.initWithKeloServicesWithCurrentServer(*server, m_serverSearchSetting, m_serverLtiSetting,
        m_webInstructorUrlSetting, KeloCache::fullAccountCredentialsPathWithEnvironment(host), std::nullopt);

    // All four values are set before synchronize, so one call covers them, and before the settings
    // file is written, because that takes its values from m_defaults.
    m_defaults.setBool(m_isTestUpdate, QString::fromLatin1(kDoTestUpdate));
    m_defaults.setString(m_testUpdateVersion, QString::fromLatin1(kTestUpdateVersion));
    m_defaults.setBool(m_isTestUpdateRequired, QString::fromLatin1(kTestUpdateIsRequired));
    m_defaults.setString(m_ignoredVersion, QString::fromLatin1(kSkipVersion));
    if (!m_defaults.synchronize())
        qCWarning(lcKeloPreferences, "The user defaults could not be written");
    // The settings file only mirrors the defaults: a failed write leaves them as they are.
    if (!PreferencesPlist::writePreferencesToPlist(m_defaults))
        qCWarning(lcKeloPreferences, "The settings file could not be written");
    qCInfo(lcKeloPreferences).noquote() << "Server environment set up:" << *server;
    return true;
}
