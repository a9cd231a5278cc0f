#pragma once
// A clicker registered to the instructor, as the profile lists it.

#include "core/JsonValue.h"

#include <memory>
#include <optional>

class KeloClicker;
using KeloClickerPtr = std::shared_ptr<KeloClicker>;

class KeloClicker {
public:
    static KeloClickerPtr keloClicker();
    // Both keys are untested. "dateRegistered" is taken as seconds since 1970, not milliseconds.
    static KeloClickerPtr keloClickerFromDictionary(const JsonValue &dictionary);
    // {"clickerId", "dateRegistered" (the date node itself)}; nothing for an absent clicker.
    static JsonDictPtr dictionaryFromKeloClicker(const KeloClickerPtr &clicker);

    // The clicker id.
    const QString &remoteId() const { return m_remoteId; }
    void setRemoteId(const QString &remoteId) { m_remoteId = remoteId; }
    const std::optional<VantryDate> &dateRegistered() const { return m_dateRegistered; }
    void setDateRegistered(const std::optional<VantryDate> &dateRegistered)
    {
        m_dateRegistered = dateRegistered;
    }

private:
    QString m_remoteId;
    std::optional<VantryDate> m_dateRegistered;
};
