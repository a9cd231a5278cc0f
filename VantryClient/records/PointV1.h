#pragma once
// One corner of a target region, in the picture's normalised space (longer side 1.0, y from the top).

#include "core/JsonValue.h"

#include <cstdint>
#include <memory>

class PointV1;
using PointV1Ptr = std::shared_ptr<PointV1>;

class PointV1 {
public:
    static PointV1Ptr point();
    // A point at (x, y) with index 0.
    static PointV1Ptr pointWithX(double x, double y);
    static PointV1Ptr pointFromDictionary(const JsonValue &dictionary);

    PointV1Ptr copy() const;
    // {"index": integer, "x": real, "y": real}
    JsonDictPtr dictionaryFromPoint() const;

    int64_t index() const { return m_index; }
    void setIndex(int64_t index) { m_index = index; }
    double x() const { return m_x; }
    void setX(double x) { m_x = x; }
    double y() const { return m_y; }
    void setY(double y) { m_y = y; }

private:
    int64_t m_index = 0;
    double m_x = 0;
    double m_y = 0;
};
