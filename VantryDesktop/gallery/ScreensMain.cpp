// Renders the screenshot gallery: every registered window and view, in each of its states, to a
// PNG file in the folder named by the first argument (build/screens when run by scripts/screens).
#include "dispatch/ProcessEnd.h"
#include "gallery/ScreenGallery.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    // Offscreen unless told otherwise: the gallery never needs a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList arguments = QCoreApplication::arguments();
    const char *usage = "usage: vantry_screens <output folder>\n";
    // An option is never taken for the folder: "--help" once filled a folder of that name.
    if (arguments.size() == 2
        && (arguments.at(1) == QLatin1String("--help") || arguments.at(1) == QLatin1String("-h"))) {
        out << usage;
        return 0;
    }
    if (arguments.size() != 2 || arguments.at(1).startsWith(QLatin1Char('-'))) {
        err << usage;
        return 2;
    }
    QStringList errors;
    const QStringList written = ScreenGallery::shared().renderAll(arguments.at(1), &errors);
    for (const QString &path : written)
        out << path << '\n';
    for (const QString &error : errors)
        err << error << '\n';
    out.flush();
    err.flush();
    // The windows it rendered may have started work beside the main thread: it ends as the application does.
    ProcessEnd::run();
    return errors.isEmpty() && !written.isEmpty() ? 0 : 1;
}
