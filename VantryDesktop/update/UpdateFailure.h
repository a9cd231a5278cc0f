#pragma once
// Why an update ended short, and what the user is told of it. The updater script starts the old version again
// with "keloLaunchArgs:updateFailed..." (KeloLaunchArguments) and, as a second argument of its own,
// "keloUpdateFailure:REASON:INSTALLED_APPLICATION"; start-up tells the user before anything else. A start
// after a failed update that carries no reason (a caller that does not pass one) is told that the update did
// not finish. The failures found while the program still runs (the download, its check, unpacking) are told
// at once, in the update window's failure alert, each with its own reason.

#include "alerts/AlertPresenter.h"
#include "update/UpdateInstaller.h"

#include <QString>
#include <QStringList>

#include <optional>

inline constexpr char kUpdateFailureArgumentPrefix[] = "keloUpdateFailure:";
// When the old version could not be put back, a third argument names what the new one was to go aside under.
inline constexpr char kUpdateAsideArgumentPrefix[] = "keloUpdateAside:";
inline constexpr char kUpdateFailedTitle[] = "The update could not be installed";

// Found before anything is downloaded, or by the updater: why the installed folder is not replaced.
inline constexpr char kNotApplicationFolderInformative[]
    = "%1 is not KELO's own folder (it has no kelo-application file), and an update would replace everything "
      "in it. Install KELO in a folder of its own, or install the update by hand from the download page.";
inline constexpr char kNoProgramInformative[]
    = "%1 does not hold the KELO program. Install KELO in a folder of its own, or install the update by hand "
      "from the download page.";
inline constexpr char kForeignEntriesInformative[]
    = "%1 holds files that are not KELO's (%2), and an update would replace everything in it. Move those "
      "files "
      "to another folder and try again, or install KELO in a folder of its own.";
inline constexpr char kJournalTakenInformative[]
    = "%1 is not KELO's, and the updater keeps its notes under that name while it works, so nothing was "
      "replaced. Move or rename that file and try again.";

// The update window's failure alert: why, before the layout's "Please download and install the latest version
// from the download page."
inline constexpr char kUpdateDownloadFailedReason[] = "The download did not complete.";
inline constexpr char kUpdateNotVerifiedReason[]
    = "The download is not the update the service announced, so nothing of it was installed.";
inline constexpr char kUpdateUnpackFailedReason[] = "The download does not unpack as an update of KELO.";
inline constexpr char kUpdatePrepareFailedReason[]
    = "KELO could not prepare the update in its temporary folder.";
inline constexpr char kUpdaterNotStartedReason[] = "The updater could not be started.";

struct UpdateFailure {
    // How the updater (or a start that mended an interrupted update) ended short; the names in the argument
    // are the script's.
    enum class Reason {
        Unknown,
        // The unpacked update was gone before the updater ran ("unpacked").
        Unpacked,
        // The installed folder is not the application's alone ("notApplicationFolder", "foreignEntries").
        NotApplicationFolder,
        ForeignEntries,
        // A file of the user's bears the journal's name ("journal"); folders of the user's bear every name
        // the updater could work under ("names").
        Journal,
        Names,
        // The journal could not be written before the copy or the swap (a full disk): without it a start
        // after a crash could not tell the versions apart, so nothing was replaced ("journalWrite").
        JournalWrite,
        // The installed folder's path holds a line break, which the journal cannot hold ("folderName").
        FolderName,
        // The new version could not be copied beside the installed one, or put in its place ("copy", "swap").
        Copy,
        Swap,
        // The new version ended before its first window, or did not start in time; the old one is back
        // ("startEnded", "startTimeout").
        StartEnded,
        StartTimeout,
        // The old version could not be put back: it runs from where it was kept ("restore").
        Restore,
        // An update cut short (a crash, a power loss, a kill) after the new version was put in place and
        // before it had shown that it starts: the next start found the previous version back, or put it back
        // ("interrupted").
        Interrupted,
        // An update cut short before the new version was put in place: the installed version never left
        // ("interruptedBeforeReplacing").
        InterruptedBeforeReplacing,
        // An update cut short, and the installed folder found empty: neither version is there
        // ("interruptedNothingInstalled").
        InterruptedNothingInstalled,
    };
    Reason reason = Reason::Unknown;
    // The installed application folder the update was for; empty when the argument gave none.
    QString installedFolder;
    // The name beside it that the new version was to go aside under (Restore); empty when none was given.
    QString asideName;

    // What a start tells after it mended an update cut short, by what the installed path holds now: nothing
    // when no update was cut short, when the new version stays installed (the update was done but for the
    // clean-up) or when the previous version could not be moved back yet (the next start tries again).
    static std::optional<UpdateFailure> ofMendedUpdate(
        const UpdateInstaller::MendedUpdate &mended, const QString &installedFolder);
    // The failure told by arguments of a start after a failed update: the first "keloUpdateFailure:"
    // argument, or Unknown without one (an unknown reason name is Unknown too).
    static UpdateFailure fromArguments(const QStringList &arguments);
    // The argument that carries it.
    QString argument() const;
    static QString reasonName(Reason reason);

    // What the user is told: that the update could not be installed, why, and what to do. runningFolder is
    // the folder of the program that tells it (where the old version runs when it could not be put back).
    Alert alert(const QString &runningFolder) const;
};
