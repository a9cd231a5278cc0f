/*
 * Holds one flag, filled from a service dictionary by the reader or set by hand on a blank record.
 */
#pragma once
// A bare yes-or-no reply.

#include "core/JsonValue.h"

#include <memory>

class BooleanResultResponse;
using BooleanResultResponsePtr = std::shared_ptr<BooleanResultResponse>;

class BooleanResultResponse {
public:
    static BooleanResultResponsePtr response();
    static BooleanResultResponsePtr booleanResultsResponseFromDictionary(const JsonValue &dictionary);

    bool result() const { return m_result; }
    void setResult(bool result) { m_result = result; }

private:
    // Starts as false, so a record that was neither read nor set answers no.
    bool m_result = false;
};
