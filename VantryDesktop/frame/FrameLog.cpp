/*
 * Defines the category object that the frame's log calls share.
 */
#include "frame/FrameLog.h"

Q_LOGGING_CATEGORY(lcKeloFrame, "kelo.frame", QtInfoMsg)
