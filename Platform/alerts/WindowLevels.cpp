#include "WindowLevels.h"

#include <QVariant>
#include <QWidget>

namespace {

constexpr char kLevelProperty[] = "kelo_windowLevel";

class StayOnTopWindowLevels : public WindowLevels {
public:
    void setWindowLevel(QWidget *window, int level) override
    {
        if (window == nullptr)
            return;
        window->setProperty(kLevelProperty, level);
        const bool onTop = level > kNormalWindowLevel;
        if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
            return;
        // Changing a window's flags hides it and may lose its place: put both back.
        const bool visible = window->isVisible();
        const QRect geometry = window->geometry();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        window->setGeometry(geometry);
        if (visible)
            window->show();
    }

    int windowLevel(const QWidget *window) const override
    {
        const QVariant level = window != nullptr ? window->property(kLevelProperty) : QVariant();
        return level.isValid() ? level.toInt() : kNormalWindowLevel;
    }
};

} // namespace

WindowLevels &WindowLevels::realInstance()
{
    static StayOnTopWindowLevels levels;
    return levels;
}
