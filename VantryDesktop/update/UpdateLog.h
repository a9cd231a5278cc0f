#pragma once
// The log category of the software update (the update window, the download and the installer). Debug
// lines are off unless enabled with QT_LOGGING_RULES="kelo.update.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcKeloUpdate)
