// The scoring settings window's entries in the screenshot gallery: a past session's settings as
// loaded, a total above the limit with the larger field marked, and the question Save asks.
#include "session/settings/TWSessionSettingsWindowController.h"

#include "gallery/ScreenGallery.h"

namespace {

// The window inside a host that owns its controller, as the results windows collection would.
class SettingsWindowHost : public QWidget {
public:
    SettingsWindowHost(double correct, double responding, bool validated)
        : m_controller(std::make_unique<TWSessionSettingsWindowController>(nullptr))
    {
        KeloScoreSettingsPtr settings = KeloScoreSettings::scoreSettings();
        settings->setParticipantEarnPoints(2.0);
        settings->setParticipantDropSelection(JsonValue(qint64(2)));
        settings->setPointsCorrectResponse(correct);
        settings->setPointsResponding(responding);
        m_controller->setScoringSettings(settings);
        QWidget *window = m_controller->window();
        window->setParent(this, Qt::Widget);
        window->move(0, 0);
        setFixedSize(window->size());
        window->show();
        if (validated)
            m_controller->validate();
    }

private:
    std::unique_ptr<TWSessionSettingsWindowController> m_controller;
};

const ScreenGallery::Registration loaded(QStringLiteral("TWSessionSettingsWindow"), QStringLiteral("loaded"),
    [] { return std::make_unique<SettingsWindowHost>(1.5, 0.5, false); });
const ScreenGallery::Registration tooLarge(QStringLiteral("TWSessionSettingsWindow"),
    QStringLiteral("total-too-large"), [] { return std::make_unique<SettingsWindowHost>(400, 600, true); });
// Asked at Save: the new values also over the points set by hand?
const ScreenGallery::Registration overwrite(QStringLiteral("TWSessionSettingsWindow"),
    QStringLiteral("overwrite-question"),
    [] { return ScreenGallery::presentedAlert(TWSessionSettingsWindowController::overwritePromptAlert()); });

} // namespace
