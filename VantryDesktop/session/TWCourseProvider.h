#pragma once
// Whatever can tell the poll window the course being taught (in a live session, the toolbar's model).

#include "core/JsonValue.h"

class TWCourseProvider {
public:
    virtual ~TWCourseProvider() = default;
    // The course dictionary, with its "settings" dictionary.
    virtual JsonDictPtr getCourse() const = 0;
};
