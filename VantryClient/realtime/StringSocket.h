#pragma once
// The addresses with which a session socket opens and reopens, under the API server's base
// address (which ends in "/"). Identifiers are written in their canonical text.

#include "core/VantryID.h"

#include <QString>

class StringSocket {
public:
    // "<base>vantry/v2/session/course/create/<session id>?courseId=<course id>&utcOffset=<offset>",
    // the offset in whole hours of the local zone ("-05:00").
    static QString openPollingUrlForBaseUrl(
        const QString &baseUrl, const VantryID &courseId, const VantryID &sessionId);
    // "<base>vantry/v1/session/reopen/<session id>"
    static QString reconnectPollingUrlForBaseUrl(const QString &baseUrl, const VantryID &sessionId);
    // "<base>vantry/v1/session/quizadmin/join/<course id>"
    static QString openQuizzingUrlForBaseUrl(const QString &baseUrl, const VantryID &courseId);
    // The same address as the open one.
    static QString reconnectQuizzingUrlForBaseUrl(const QString &baseUrl, const VantryID &courseId);
    // "<base>vantry/v1/session/course/join/<course id>"
    static QString joinPollingUrlForBaseUrl(const QString &baseUrl, const VantryID &courseId);
    // "<base>vantry/v1/session/quiz/join/<course id>"
    static QString joinQuizzingUrlForBaseUrl(const QString &baseUrl, const VantryID &courseId);
};
