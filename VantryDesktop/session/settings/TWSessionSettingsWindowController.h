#pragma once
// The scoring settings window of a past polling session: the points for taking part and the share of
// questions that earns them, the points for a correct answer and for any answer, and their total. Save
// checks the total, asks whether manually adjusted questions should take the new values too, and sends
// the settings; the results windows collection then takes them into the session and closes the window.
// A failed save keeps the window open with what was typed.

#include "session/settings/TWSessionSettingsModel.h"

#include "results/window/TWSessionSettingsWindow.h"

#include "alerts/AlertPresenter.h"

#include <QPointer>

#include <memory>

class FacilitatorCredentialedRestApi;
class QComboBox;
class QLabel;
class QPushButton;
class TWNumericInputFormatter;
class TWProgressIndicatorView;
class TWTextFieldWithError;

inline constexpr char kSessionSettingsWindowTitle[] = "Scoring Settings";
inline constexpr char kOverwriteScoresQuestion[]
    = "Your new performance point values will be applied to all questions currently using the default "
      "values. Would you also like to apply them to questions that have already been manually adjusted?";
inline constexpr char kOverwriteYesTitle[] = "Yes";
inline constexpr char kOverwriteNoTitle[] = "No";
inline constexpr char kFailedToUpdateScoringSettingsMessage[]
    = "We failed to update scoring settings for the current session. Please check your network connection "
      "and try again.";
// The service never answered the settings, however often they were sent: they may be stored or not.
inline constexpr char kScoringSettingsNotConfirmedMessage[]
    = "The service did not confirm the scoring settings for the current session: they may or may not have "
      "been "
      "saved. Please check your network connection and save them again.";
// The key paths the two point fields are bound to, and the names their errors go by.
inline constexpr char kPointsCorrectResponseKeyPath[] = "self.model.scoringSettings.pointsCorrectResponse";
inline constexpr char kPointsRespondingKeyPath[] = "self.model.scoringSettings.pointsResponding";

class TWSessionSettingsWindowController : public TWSessionSettingsWindow {
    Q_OBJECT
    // The fields bind through it; the model is made once, so the signal never fires.
    Q_PROPERTY(TWSessionSettingsModel *model READ model NOTIFY modelChanged)

public:
    explicit TWSessionSettingsWindowController(
        const std::shared_ptr<FacilitatorCredentialedRestApi> &restApi, QObject *parent = nullptr);
    ~TWSessionSettingsWindowController() override;

    // What the results windows collection makes its settings windows with.
    static TWSessionSettingsWindowFactory factory(
        const std::shared_ptr<FacilitatorCredentialedRestApi> &restApi);

    TWSessionSettingsModel *model() const { return m_model; }

    QWidget *window() override;
    bool isWindowVisible() const override { return m_model && m_model->isWindowVisible(); }
    void setIsWindowVisible(bool visible) override;
    void setIsOverwritePrompt(bool prompt) override;
    void setSessionId(const QString &sessionId) override;
    KeloScoreSettingsPtr scoringSettings() const override;
    void setScoringSettings(const KeloScoreSettingsPtr &settings) override;
    bool isSettingsUpdated() const override { return m_model && m_model->isSettingsUpdated(); }
    void saveFrame() override;
    void clearReferences() override;

    void cancel();
    void save();
    // Commits the focused field, then checks the total; false marks the larger points field.
    bool endEditingAndValidate();
    bool validate();
    void displayOverwritePrompt();
    // "Overwrite existing scores?": Yes or No.
    static Alert overwritePromptAlert();
    void updateSessionScoreSettings();
    void controlTextDidChange();
    // The total per question of the points as the fields hold them.
    void showTypedTotal();
    void controlsShouldBeEnabled(bool enabled);

    TWTextFieldWithError *pointsEarnTextField() const { return m_pointsEarnTextField; }
    QComboBox *participantDropSelectionPopUpButton() const { return m_participantDropSelectionPopUpButton; }
    TWTextFieldWithError *pointsCorrectResponseTextField() const { return m_pointsCorrectResponseTextField; }
    TWTextFieldWithError *pointsRespondingTextField() const { return m_pointsRespondingTextField; }
    QLabel *totalPossiblePointsLabel() const { return m_totalPossiblePointsLabel; }
    QLabel *errorLabel() const { return m_errorLabel; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *saveButton() const { return m_saveButton; }
    TWProgressIndicatorView *overlayView() const { return m_overlayView; }

signals:
    void modelChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void windowDidLoad();
    void showScoringSettings();
    void postFieldError(const char *keyPath, bool hasError);

    std::shared_ptr<FacilitatorCredentialedRestApi> m_restApi;
    QPointer<TWSessionSettingsModel> m_model;
    QPointer<QWidget> m_window;
    TWProgressIndicatorView *m_overlayView = nullptr;
    TWTextFieldWithError *m_pointsEarnTextField = nullptr;
    QComboBox *m_participantDropSelectionPopUpButton = nullptr;
    TWTextFieldWithError *m_pointsCorrectResponseTextField = nullptr;
    TWTextFieldWithError *m_pointsRespondingTextField = nullptr;
    QLabel *m_totalPossiblePointsLabel = nullptr;
    TWNumericInputFormatter *m_totalFormatter = nullptr;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_saveButton = nullptr;
};
