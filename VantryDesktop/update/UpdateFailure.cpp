/*
 * Carries the reason an update ended short from one process to the next and turns it into the
 * alert the user reads. A failure comes either from the outcome of mending an interrupted update
 * or from the start-up arguments, where a reason name and the installed folder follow a fixed
 * prefix. One table of names serves both writing and reading that argument, so the two directions
 * agree. The alert is then built from the reason, the installed folder and the folder of the
 * running program; for two reasons it also depends on what the folder holds at that moment or on
 * the name given for setting the new version aside.
 */
#include "update/UpdateFailure.h"

#include "update/UpdateInstaller.h"
#include "widgets/TWImages.h"

#include "bundle/Localizer.h"

#include <QDir>
#include <QFileInfo>

#include <array>
#include <utility>

namespace {

// The text goes to the look-up with its %1 markers still unfilled, and callers apply arg() to the
// result. Filling them first would make the looked-up text differ with each folder.
QString localized(const char *text)
{
    return Localizer::localizedString(QString::fromUtf8(text));
}

using Reason = UpdateFailure::Reason;

// Read by name in fromArguments and by value in reasonName. Unknown has no row on purpose: both
// directions fall back to it. A new Reason needs a row here and the array size raised with it;
// without a row it would be written as "unknown" and lose its meaning at the next start.
constexpr std::array<std::pair<Reason, const char *>, 15> kReasonNames { {
    { Reason::Unpacked, "unpacked" },
    { Reason::NotApplicationFolder, "notApplicationFolder" },
    { Reason::ForeignEntries, "foreignEntries" },
    { Reason::Journal, "journal" },
    { Reason::Names, "names" },
    { Reason::JournalWrite, "journalWrite" },
    { Reason::FolderName, "folderName" },
    { Reason::Copy, "copy" },
    { Reason::Swap, "swap" },
    { Reason::StartEnded, "startEnded" },
    { Reason::StartTimeout, "startTimeout" },
    { Reason::Restore, "restore" },
    { Reason::Interrupted, "interrupted" },
    { Reason::InterruptedBeforeReplacing, "interruptedBeforeReplacing" },
    { Reason::InterruptedNothingInstalled, "interruptedNothingInstalled" },
} };

constexpr char kUnknownInformative[]
    = "The update did not finish. The version you had is still installed, and this is it. KELO offers the "
      "update again at its next start; you can also install it by hand from the download page.";
constexpr char kUnpackedInformative[]
    = "The downloaded update was gone before it could be put in place, so nothing was replaced. KELO offers "
      "the update again at its next start: try again then.";
constexpr char kNamesInformative[]
    = "The names the updater works under beside %1 (%2) are taken by folders that are not KELO's, so nothing "
      "was replaced. Move or rename those folders and try again.";
constexpr char kJournalWriteInformative[]
    = "The updater could not write its notes beside %1 (the disk may be full, or you may not write there), "
      "so nothing was replaced. Make sure there is room in %2 and you can write there, and try again.";
constexpr char kFolderNameInformative[]
    = "The path of %1 holds a line break, which the updater cannot keep in its notes, so nothing was "
      "replaced. Install KELO in a folder whose path has none, or install the update by hand from the "
      "download page.";
// %1 is the parent folder here, not the installed one, and a single arg() fills both places.
constexpr char kCopyInformative[]
    = "The new version could not be copied into %1 (the disk may be full, or you may not write there), so "
      "nothing was replaced. Make sure you can write to %1 and try again, or install the update by hand from "
      "the download page.";
constexpr char kSwapInformative[] = "The new version could not be put in the place of %1, so nothing was "
                                    "replaced. Make sure you can change "
                                    "%2 and try again, or install the update by hand from the download page.";
constexpr char kStartEndedInformative[]
    = "The new version ended before its first window was up, so the version you had was put back in %1. Try "
      "again at the next start; if it fails again, install the update by hand from the download page.";
constexpr char kStartTimeoutInformative[]
    = "The new version did not start in time, so it was stopped and the version you had was put back in %1. "
      "Try again at the next start; if it fails again, install the update by hand from the download page.";
// %1 is the installed folder, %2 the folder the old version runs from, %3 the shell command built
// in alert().
constexpr char kRestoreInformative[]
    = "The new version did not start, and the version you had could not be put back in %1: this is that "
      "version, run from %2. Ask whoever installed KELO to put it back:\n%3";
constexpr char kInterruptedInformative[]
    = "The update was cut short (the computer stopped, or KELO was ended) before the new version had "
      "started, so the version you had is back in %1. KELO offers the update again at its next start.";
constexpr char kInterruptedBeforeReplacingInformative[]
    = "The update was cut short (the computer stopped, or KELO was ended) before the new version was put "
      "in place, so nothing was replaced: the version you had is still in %1. KELO offers the update again "
      "at its next start.";
constexpr char kInterruptedNothingInstalledInformative[]
    = "The update was cut short (the computer stopped, or KELO was ended), and %1 holds no version of KELO "
      "now: neither the version you had nor the new one is there. Install KELO again from the download page.";

// Between single quotes a shell takes every character literally except the quote itself, so each
// one closes the quoting, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
QString shellQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

std::optional<UpdateFailure> UpdateFailure::ofMendedUpdate(
    const UpdateInstaller::MendedUpdate &mended, const QString &installedFolder)
{
    using Outcome = UpdateInstaller::MendedUpdate::Outcome;
    UpdateFailure failure;
    failure.installedFolder = installedFolder;
    switch (mended.outcome) {
    case Outcome::NothingReplaced:
        failure.reason = Reason::InterruptedBeforeReplacing;
        return failure;
    // Covers a version this start moved back as well as one the updater had already put back
    // before it was cut short.
    case Outcome::PreviousBack:
        failure.reason = Reason::Interrupted;
        return failure;
    case Outcome::NothingInstalled:
        failure.reason = Reason::InterruptedNothingInstalled;
        return failure;
    case Outcome::None:
    case Outcome::NewVersionStays:
    case Outcome::NotMended:
        break;
    }
    return std::nullopt;
}

// Two passes, so the aside name is found whether it stands before or after the failure argument.
UpdateFailure UpdateFailure::fromArguments(const QStringList &arguments)
{
    UpdateFailure failure;
    const QString prefix = QString::fromLatin1(kUpdateFailureArgumentPrefix);
    const QString asidePrefix = QString::fromLatin1(kUpdateAsideArgumentPrefix);
    for (const QString &argument : arguments) {
        // A plain name only: it goes into a command the user runs in the installed folder's parent.
        if (argument.startsWith(asidePrefix) && failure.asideName.isEmpty()) {
            const QString name = argument.mid(asidePrefix.size());
            // A refused name leaves asideName empty, so a later aside argument can still supply
            // one; if none does, alert() uses the standard name.
            if (!name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
                && name != QLatin1String(".."))
                failure.asideName = name;
        }
    }
    for (const QString &argument : arguments) {
        if (!argument.startsWith(prefix))
            continue;
        // The folder is the rest, whatever it holds: a path may hold the separator too.
        const QString rest = argument.mid(prefix.size());
        // Only the first colon separates: "swap:/opt/a:b" gives the name "swap" and the folder
        // "/opt/a:b". Without a colon the whole rest is the name and the folder stays empty.
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        const QString name = colon < 0 ? rest : rest.left(colon);
        for (const auto &[reason, reasonText] : kReasonNames) {
            if (name == QLatin1String(reasonText))
                failure.reason = reason;
        }
        if (colon >= 0)
            failure.installedFolder = rest.mid(colon + 1);
        // The first failure argument decides, even when its reason name is not in the table: the
        // reason then stays Unknown, but its folder is kept.
        break;
    }
    return failure;
}

QString UpdateFailure::reasonName(Reason reason)
{
    for (const auto &[known, name] : kReasonNames) {
        if (known == reason)
            return QString::fromLatin1(name);
    }
    return QStringLiteral("unknown");
}

// Holds the reason and the folder only; asideName travels in an argument of its own. The colon is
// written for an empty folder too, which reads back as empty.
QString UpdateFailure::argument() const
{
    return QString::fromLatin1(kUpdateFailureArgumentPrefix) + reasonName(reason) + QLatin1Char(':')
        + installedFolder;
}

Alert UpdateFailure::alert(const QString &runningFolder) const
{
    // For "/opt/kelo" the folder is "/opt/kelo", the parent "/opt" and the base "kelo". This needs
    // a path without a trailing slash, since QFileInfo takes the file name from what follows the
    // last one.
    const QFileInfo installed(installedFolder.isEmpty() ? runningFolder : installedFolder);
    const QString folder = installed.filePath();
    const QString parent = installed.absolutePath();
    const QString base = installed.fileName();
    QString informative;
    switch (reason) {
    case Reason::Unknown:
        informative = localized(kUnknownInformative);
        break;
    case Reason::Unpacked:
        informative = localized(kUnpackedInformative);
        break;
    case Reason::NotApplicationFolder:
        informative = localized(kNotApplicationFolderInformative).arg(folder);
        break;
    case Reason::ForeignEntries: {
        // The folder is read now, not when the update was refused, so the user may have moved the
        // files since; the ellipsis then fills the list. At most five names are shown to keep the
        // alert short.
        QStringList named = UpdateInstaller::foreignEntries(folder).mid(0, 5);
        if (named.isEmpty())
            named.append(QStringLiteral("…"));
        // Both values go into one arg() call, which fills all markers in a single pass. With
        // chained calls, a folder or file name holding "%2" would itself be filled in. The other
        // cases with several values do the same.
        informative = localized(kForeignEntriesInformative).arg(folder, named.join(QStringLiteral(", ")));
        break;
    }
    case Reason::Journal:
        // Must give the same path as journalPathOf in the installer, or the user would be told to
        // move the wrong file.
        informative
            = localized(kJournalTakenInformative)
                  .arg(QDir(parent).filePath(QLatin1Char('.') + base + QLatin1String(kUpdateJournalSuffix)));
        break;
    case Reason::Names:
        informative = localized(kNamesInformative)
                          .arg(folder,
                              QStringList { QString::fromLatin1(kTemporaryApplicationName),
                                  QLatin1Char('.') + base + QLatin1String(kReplacedApplicationSuffix),
                                  QLatin1Char('.') + base + QLatin1String(kFailedApplicationSuffix) }
                                  .join(QStringLiteral(", ")));
        break;
    case Reason::JournalWrite:
        informative = localized(kJournalWriteInformative).arg(folder, parent);
        break;
    case Reason::FolderName:
        informative = localized(kFolderNameInformative).arg(folder);
        break;
    case Reason::Copy:
        // The new version is copied beside the installed folder, so room and write access are
        // needed in the parent.
        informative = localized(kCopyInformative).arg(parent);
        break;
    case Reason::Swap:
        informative = localized(kSwapInformative).arg(folder, parent);
        break;
    case Reason::StartEnded:
        informative = localized(kStartEndedInformative).arg(folder);
        break;
    case Reason::StartTimeout:
        informative = localized(kStartTimeoutInformative).arg(folder);
        break;
    case Reason::Restore: {
        // As the README tells an administrator: the new version aside under the name the updater chose, the
        // old one back, the new one gone. Nothing of the user's is moved onto or removed: the chain stops
        // when that name is taken by then, and what it removes is only what it moved there itself.
        const QString asideName = this->asideName.isEmpty()
            ? QLatin1Char('.') + base + QLatin1String(kFailedApplicationSuffix)
            : this->asideName;
        const QString aside = shellQuoted(asideName);
        // -e follows links and misses a dangling one, hence the -L test as well. -T makes mv take
        // its target as the final name instead of moving into an existing folder. With "kelo"
        // installed in /opt, the old version running from /opt/old and the aside name "bad", kelo
        // becomes bad, old becomes kelo, and bad is removed only after both moves worked. %4 is a
        // bare name, so the running folder has to lie in the same parent.
        const QString command = QStringLiteral(
            "cd %1 && test ! -e %2 && test ! -L %2 && mv -T %3 %2 && mv -T %4 %3 && rm -rf %2")
                                    .arg(shellQuoted(parent), aside, shellQuoted(base),
                                        shellQuoted(QFileInfo(runningFolder).fileName()));
        informative = localized(kRestoreInformative).arg(folder, runningFolder, command);
        break;
    }
    case Reason::Interrupted:
        informative = localized(kInterruptedInformative).arg(folder);
        break;
    case Reason::InterruptedBeforeReplacing:
        informative = localized(kInterruptedBeforeReplacingInformative).arg(folder);
        break;
    case Reason::InterruptedNothingInstalled:
        informative = localized(kInterruptedNothingInstalledInformative).arg(folder);
        break;
    }
    Alert alert;
    alert.messageText = localized(kUpdateFailedTitle);
    alert.informativeText = informative;
    alert.iconPath = TWImages::path(QString::fromLatin1(kAlertIconImage));
    alert.buttons = QStringList { QStringLiteral("OK") };
    return alert;
}
