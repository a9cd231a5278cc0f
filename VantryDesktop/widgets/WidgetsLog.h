#pragma once
// The log category of the shared toolkit. Debug lines are off unless enabled with
// QT_LOGGING_RULES="kelo.widgets.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcKeloWidgets)
