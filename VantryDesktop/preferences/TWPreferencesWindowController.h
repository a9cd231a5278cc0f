#pragma once
// The developer's preferences window (Ctrl+Shift+P): the server environment and the software-update test
// switches. Save hands the choice to the model, which sets the resolver up and writes the settings; a typed
// API address it refuses is shown at its field and the window stays open. Cancel and the close button
// change nothing. The application delegate shows it application-modal and lets it go when it closes.

#include "preferences/TWPreferencesViewModel.h"

#include <QDialog>

#include <memory>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class TWDependencyResolver;
class UserDefaults;
namespace Ui {
class TWPreferencesWindow;
}

class TWPreferencesWindowController : public QDialog {
    Q_OBJECT
public:
    // The resolver and the defaults must outlive the window.
    TWPreferencesWindowController(TWDependencyResolver &resolver, UserDefaults &defaults,
        QList<TWServerPreset> presets = TWPreferencesViewModel::standardPresets(), QWidget *parent = nullptr);
    ~TWPreferencesWindowController() override;

    // None once the window has closed.
    TWPreferencesViewModel *model() const { return m_model.get(); }

    QLineEdit *customServerPathField() const;
    QLineEdit *updateVersionField() const;
    QLineEdit *ignoredVersionField() const;
    QPushButton *saveButton() const;
    // The message under the custom address field; hidden while there is none.
    QLabel *customServerPathError() const;

    // The choice of the environment group: a preset's addresses, or the custom choice.
    void environmentButton(ServerEnvironmentChoice choice);
    void save();
    void cancel();

    // Every way the window closes (Save, Cancel, Escape, the close button) ends here.
    void done(int result) override;

private:
    void bindControls();
    void showSelectedEnvironment(ServerEnvironmentChoice choice);
    void showServerSettingError(bool shown);
    void cleanup();

    std::unique_ptr<Ui::TWPreferencesWindow> m_ui;
    std::unique_ptr<TWPreferencesViewModel> m_model;
    QButtonGroup *m_environmentGroup = nullptr;
};
