#include "account/AccountLog.h"

Q_LOGGING_CATEGORY(lcKeloAccount, "kelo.account", QtInfoMsg)
