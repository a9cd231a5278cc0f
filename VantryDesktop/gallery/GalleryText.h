#pragma once
// The texts from outside (the service, an LMS, another instructor) that gallery entries load: names,
// terms, answers, messages. As given, or, while tagged, inside kOutsideTag and its end tag, so that a test
// can find every label, cell and tip that would render the tags.

#include <QString>

class GalleryText {
public:
    static constexpr char kOutsideTag[] = "<b>";
    static constexpr char kOutsideEndTag[] = "</b>";

    static QString outside(const QString &text)
    {
        if (!taggedFlag())
            return text;
        return QString::fromLatin1(kOutsideTag) + text + QString::fromLatin1(kOutsideEndTag);
    }
    static void setOutsideTextsTagged(bool tagged) { taggedFlag() = tagged; }

private:
    static bool &taggedFlag()
    {
        static bool tagged = false;
        return tagged;
    }
};
