#include "WindowLevels.h"

#include <QVariant>
#include <QWidget>
#include <QWindow>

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
        // Changing a window's flags hides it and may lose its place and the keys: put all three back.
        const bool visible = window->isVisible();
        const bool active = visible && window->isActiveWindow();
        const QRect geometry = window->geometry();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        window->setGeometry(geometry);
        if (!visible)
            return;
        window->show();
        if (active && window->windowHandle() != nullptr) {
            // A window that shows without taking the keys takes them back here, as it had them.
            window->windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus, false);
            window->windowHandle()->requestActivate();
        }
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
