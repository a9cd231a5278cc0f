#pragma once
// Installing a downloaded update. Where a disk image would be mounted, this desktop unpacks: the download (a
// tar archive) is written into a private folder (0700, the file 0600) as it arrives, up to a cap, unpacked
// there, and must hold the new application folder with its program before the updater script
// "CopyAndRun.sh" is started with its six arguments; the script waits for this process to end, swaps the
// installed application folder, starts the new program with the relaunch argument and keeps the old folder
// until the new program has said that it started.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

// The updated application's folder inside the archive, and its program.
inline constexpr char kUpdateApplicationFolderName[] = "KELO Dedezeraz";
inline constexpr char kUpdateProgramName[] = "VantryDesktop";
// The download as written before it is unpacked.
inline constexpr char kUpdateImageFileName[] = "KELO_Dedezeraz.tar";
// The private folders' names in the temporary folder ("kelo-update-" and six characters of QTemporaryDir's).
inline constexpr char kUpdatePrivateFolderPrefix[] = "kelo-update-";
// In the private folder: the process ids of those that use it, one a line (the program that downloads, then
// the updater script, which adds its own). A folder none of them runs in any more was left by one that was
// killed.
inline constexpr char kUpdateOwnersFileName[] = "owners";
// The folder the archive is unpacked into, inside the private folder.
inline constexpr char kUpdateUnpackedFolderName[] = "volume";
inline constexpr char kUpdaterScriptResource[] = ":/update/CopyAndRun.sh";
inline constexpr char kUpdaterScriptName[] = "CopyAndRun.sh";
inline constexpr char kUpdaterShell[] = "/bin/bash";
// The name of the copy the script makes beside the installed application before the swap.
inline constexpr char kTemporaryApplicationName[] = "Temp-KELO-Dedezeraz.app";
// Replaces the installed application folder (by default the folder of the running program).
inline constexpr char kUpdateInstallDirVariable[] = "KELO_UPDATE_INSTALL_DIR";
// The file that marks a folder as the application's own: install and the package put it there, and every
// update writes it anew. Its first line names the application and its version ("KELO Dedezeraz 2.1.0"); each
// line after it names one entry of the folder that the application installed ("VantryDesktop",
// "kelo-application", its libraries). An update replaces the folder only when it holds the program and
// nothing but those entries: a folder of the user's (~/bin) that the marker was copied into, with other
// files, is refused and stays as it is. A marker of an older version names no entries: the application's
// known entries (kKnownApplicationEntries) stand for them.
inline constexpr char kApplicationMarkerFileName[] = "kelo-application";
// What install puts in the application folder, as names or name patterns: the entries of an older marker.
inline constexpr const char *kKnownApplicationEntries[] = { "VantryDesktop", "kelo-application",
    "libVantryClient.so*", "libKeloGateway.so*", "libmoviraapi.so*" };
// The file the updater asks the new program to write once its first window is up.
inline constexpr char kUpdateStartedFileVariable[] = "KELO_UPDATE_STARTED_FILE";
// Beside the installed folder while the updater runs: ".<folder name>.updating", its journal (its process id
// on the first line, then "key value" lines: "phase" copying, trial, restoring or proven, the names it uses
// beside the installed folder, "staged", "previous" and "failed", "new", the new version's folder as
// "<device>:<inode>", and "started", the file the new program writes), ".<folder name>.previous" the folder
// it replaced and ".<folder name>.failed" a new version that did not start.
inline constexpr char kUpdateJournalSuffix[] = ".updating";
// The journal's first line (the script's journal_heading): no file of the user's starts so; "1" is the
// format.
inline constexpr char kUpdateJournalHeading[] = "kelo-update-journal 1";
inline constexpr char kReplacedApplicationSuffix[] = ".previous";
inline constexpr char kFailedApplicationSuffix[] = ".failed";

// Where and how an update is installed; the update window's factory fills it.
struct UpdateInstallation {
    // The folder the update replaces (the script's second argument).
    QString installedApplicationFolder;
    // Where the private folder is made.
    QString temporaryFolder;
    // The relaunch argument for the web-launch arguments still to be honoured.
    std::function<QString(const QMap<QString, QString> &webArgs)> relaunchArgument;
    // Starts program with arguments without waiting for it; false when it could not be started.
    std::function<bool(const QString &program, const QStringList &arguments)> startProcess;
    // The package manager's lists of installed files (dpkg's), where a packaged installation is found.
    QString packageDatabase = QStringLiteral("/var/lib/dpkg/info");
    // A longer download is stopped and refused: the build setting KELO_UPDATE_DOWNLOAD_CAP_MIB.
    qint64 downloadCap = standardDownloadCap();

    // The folder of the running program (or KELO_UPDATE_INSTALL_DIR), the system's temporary folder, and
    // a detached start; the relaunch argument is the caller's.
    static UpdateInstallation standard();
    // The build's cap on a download, in bytes.
    static qint64 standardDownloadCap();
};

// The private folder a download is written into, made before the download starts.
struct UpdateDownloadFolder {
    // Why there is none; else empty.
    QString error;
    // The private folder (0700), and the download's file in it (0600, empty at first).
    QString privateFolder;
    QString imagePath;

    bool isReady() const { return error.isEmpty(); }
};

// An update unpacked and checked, ready for the script.
struct PreparedUpdate {
    // Why not, when it is not ready; the private folder is then gone already.
    QString error;
    // Not ready because the download is not the one the update check announced.
    bool unverified = false;
    // Not ready because what was downloaded is no update of the application (it does not unpack, holds no
    // program, or leads out of its folder), rather than for want of room or rights here.
    bool unusable = false;
    // The private folder (0700) that holds the script and the unpacked update.
    QString privateFolder;
    QString unpackedFolder;
    QString newApplication;
    QString scriptPath;

    bool isReady() const { return error.isEmpty(); }
};

// Why an update cannot be installed where the application is, found before anything is downloaded.
struct InstallRefusal {
    // FolderGone: the installed folder, or the folder around it, is not there any more (moved or removed
    // while the program ran); NotApplicationFolder: a relative path, or a folder without the application's
    // marker; NoProgram: a folder with the marker but not the program; ForeignEntries: a folder that holds
    // entries its marker does not name (the user's files among the program's); JournalTaken: something that
    // is no journal of the updater's bears the journal's name beside the folder.
    enum class Kind {
        None,
        PackageManager,
        FolderNotWritable,
        FolderGone,
        NotApplicationFolder,
        NoProgram,
        ForeignEntries,
        JournalTaken
    };
    Kind kind = Kind::None;
    // The file that names the program, the folder refused, or the file at the journal's name.
    QString detail;
    // ForeignEntries: the entries that are not the application's, sorted.
    QStringList foreignEntries;

    bool refused() const { return kind != Kind::None; }
};

class UpdateInstaller {
public:
    // Whether the script could replace installation.installedApplicationFolder: not when it is no absolute
    // path, not when a package manager installed it (its list of files names the program there), nor when
    // this user cannot change that folder or the folder around it (where the new copy is made and the old one
    // moved aside), nor when it lacks the application's marker file, the program, or holds entries the marker
    // does not name (the user's files, which the swap would take away).
    static InstallRefusal refusalOfInstallation(const UpdateInstallation &installation);

    // Makes a new private folder in temporaryFolder with the empty file the download is written into.
    static UpdateDownloadFolder makeDownloadFolder(const QString &temporaryFolder);
    // Checks that the download written in folder has the announced SHA-256 digest (hexadecimal); then
    // unpacks and checks it, removes the written download, and puts the script beside it. The file is read
    // through a mapping, never copied whole into memory. On failure the folder is removed. Runs on any
    // thread.
    static PreparedUpdate prepare(const UpdateDownloadFolder &folder, const QString &expectedDigest);
    // Removes a private folder made by makeDownloadFolder().
    static void discard(const UpdateDownloadFolder &folder);

    // At start: an updater that ended halfway (a crash, a power loss, a kill) left its journal beside the
    // installed folder. When its process is gone: a new version that was still on trial (it had not said that
    // it started) gives way to the previous one, which is put back at the installed path; else the
    // application at the installed path stays. The other folders the updater left go, when they are
    // application folders. Nothing happens while the updater still runs (it started this program to see it
    // start).
    struct MendedUpdate {
        // What the installed path holds once the start has mended what the updater left: found from the
        // folders themselves (the new version is known by its identity, which the journal keeps), with the
        // phase only where they cannot tell (a journal written before the copy, or by an older updater).
        enum class Outcome {
            // No update was cut short: no journal, or its updater still runs.
            None,
            // Cut short before the new version was put in place: the installed version never left.
            NothingReplaced,
            // The new version was in place and had not shown that it starts: the previous one is back, put
            // back now or by the updater before it stopped.
            PreviousBack,
            // The new version had shown that it starts: it stays installed, and only what was left beside it
            // goes (the update was done but for that).
            NewVersionStays,
            // The previous version should come back and could not be moved: the journal stays, and the next
            // start tries again.
            NotMended,
            // The installed path holds no version at all, and none the updater kept could be put back there.
            NothingInstalled,
        };
        Outcome outcome = Outcome::None;
        // What was removed, for the log.
        QStringList removed;
        // The previous version is back at the installed path in place of the unproven one.
        bool restoredPrevious = false;
    };
    static MendedUpdate mendInterruptedUpdate(const QString &installedApplicationFolder);

    // At start: the private folders in temporaryFolder whose users are all gone (a program or an updater
    // killed before it could remove its own) are removed. Only real folders of this user's, under the private
    // folders' names, that carry an owners file: one without it may be in the making, or is not ours. Never
    // one whose program or updater still runs. Returns what was removed, for the log.
    static QStringList removeAbandonedPrivateFolders(const QString &temporaryFolder);

    // Whether the file at path is a journal of the updater's (a real file: its heading, then "key value"
    // lines of its keys; or an older updater's, a process id then at least the phase, staged and started
    // lines); anything else under that name is the user's, never read as a journal nor removed.
    static bool isUpdaterJournal(const QString &path);

    // The entries of folder that its marker does not name (for an older marker: that are no known entry of
    // the application), sorted; empty when the folder holds only the application's.
    static QStringList foreignEntries(const QString &folder);

    // The script's six arguments, in order.
    static QStringList scriptArguments(const PreparedUpdate &update,
        const QString &installedApplicationFolder, const QString &relaunchArgument, qint64 processId);
    // A command line for the log, each argument quoted for a shell.
    static QString quotedCommandLine(const QString &program, const QStringList &arguments);

    // Removes a private folder made by prepare().
    static void discard(const PreparedUpdate &update);
};
