#pragma once
// One student whom a block or unblock call changed.

#include "core/JsonValue.h"

#include <memory>
#include <optional>

inline constexpr char kCourseBlockingUserUserId[] = "courseBlockingUser.userId";
inline constexpr char kCourseBlockingUserBlocked[] = "courseBlockingUser.blocked";

class CourseBlockingUser;
using CourseBlockingUserPtr = std::shared_ptr<CourseBlockingUser>;

class CourseBlockingUser {
public:
    static CourseBlockingUserPtr courseBlockingUser();
    // Both keys are untested: an entry without "userId" has no identifier at all.
    static CourseBlockingUserPtr courseBlockingUserFromDictionary(const JsonValue &dictionary);

    // The null identifier until read.
    const std::optional<VantryID> &userId() const { return m_userId; }
    void setUserId(const std::optional<VantryID> &userId) { m_userId = userId; }
    bool blocked() const { return m_blocked; }
    void setBlocked(bool blocked) { m_blocked = blocked; }

private:
    std::optional<VantryID> m_userId = VantryID();
    bool m_blocked = false;
};
