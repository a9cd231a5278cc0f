#pragma once
// The reply of a block or unblock call: the students it changed.

#include "core/JsonValue.h"
#include "records/CourseBlockingUser.h"

#include <memory>
#include <vector>

inline constexpr char kResponseUserList[] = "response.userList";

class KeloCourseBlockingStudentsResponseV1;
using KeloCourseBlockingStudentsResponseV1Ptr = std::shared_ptr<KeloCourseBlockingStudentsResponseV1>;

class KeloCourseBlockingStudentsResponseV1 {
public:
    static KeloCourseBlockingStudentsResponseV1Ptr courseBlockingStudentsResponse();
    // A reply that is not a dictionary gives an empty user list.
    static KeloCourseBlockingStudentsResponseV1Ptr courseBlockingResponseFromDictionary(
        const JsonValue &dictionary);

    const std::vector<CourseBlockingUserPtr> &userList() const { return m_userList; }
    void setUserList(const std::vector<CourseBlockingUserPtr> &userList) { m_userList = userList; }

private:
    std::vector<CourseBlockingUserPtr> m_userList;
};
