/*
 * Ties the widgets of the preferences dialog to a view model that the dialog owns. Widgets are
 * first filled from the model and then connected, so user input lands in the model, and changes
 * the model makes itself, such as a preset matched from typed text, show up in the buttons. Save
 * closes the dialog only when the model takes the address. Saving and cancelling both end in done,
 * which drops the model, so one dialog object serves one round of editing.
 */
#include "preferences/TWPreferencesWindowController.h"

#include "ui_TWPreferencesWindow.h"

#include "preferences/PreferencesLog.h"
#include "widgets/TWColor.h"

#include "bundle/Localizer.h"
#include "modal/ModalSession.h"

#include <QButtonGroup>

// The order matters: setupUi creates the widgets that the rest uses, the button group must be
// filled before bindControls checks the button of the current environment, and the size is fixed
// last, when the texts are in place.
TWPreferencesWindowController::TWPreferencesWindowController(
    TWDependencyResolver &resolver, UserDefaults &defaults, QList<TWServerPreset> presets, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TWPreferencesWindow>())
    , m_model(std::make_unique<TWPreferencesViewModel>(resolver, defaults, std::move(presets)))
{
    m_ui->setupUi(this);
    setWindowTitle(Localizer::localizedString(QStringLiteral("Preferences")));
    m_environmentGroup = new QButtonGroup(this);
    const QList<QPair<QAbstractButton *, ServerEnvironmentChoice>> buttons {
        { m_ui->developmentButton, ServerEnvironmentChoice::Development },
        { m_ui->qaButton, ServerEnvironmentChoice::QA },
        { m_ui->test1Button, ServerEnvironmentChoice::Test1 },
        { m_ui->test2Button, ServerEnvironmentChoice::Test2 },
        { m_ui->productionButton, ServerEnvironmentChoice::Production },
        { m_ui->localhostButton, ServerEnvironmentChoice::Localhost },
        { m_ui->betaButton, ServerEnvironmentChoice::Beta },
        { m_ui->customButton, ServerEnvironmentChoice::Custom },
    };
    // The enum value serves as the button's id, from 0 for Development to 7 for Custom, so a
    // clicked id casts straight back to its choice and showSelectedEnvironment can look the button
    // up.
    for (const auto &[button, choice] : buttons)
        m_environmentGroup->addButton(button, static_cast<int>(choice));
    TWColor::setTextColor(m_ui->customServerPathError, QColor(0xc6, 0x28, 0x28));
    // The message's line is kept free while it is hidden, so the fixed-size window has room for it.
    m_ui->customServerPathError->setText(
        Localizer::localizedString(QString::fromLatin1(kInvalidServerAddressMessage)));
    QSizePolicy keepsItsPlace = m_ui->customServerPathError->sizePolicy();
    keepsItsPlace.setRetainSizeWhenHidden(true);
    m_ui->customServerPathError->setSizePolicy(keepsItsPlace);
    m_ui->customServerPathError->hide();
    // Return saves.
    m_ui->saveButton->setDefault(true);
    bindControls();
    // The width is at least 460 and the height is what the layout asks for: a hint of 420 by 300
    // becomes 460 by 300, one of 500 by 300 stays.
    setFixedSize(sizeHint().expandedTo(QSize(460, 0)));
    qCInfo(lcKeloPreferences, "Preferences window made");
}

TWPreferencesWindowController::~TWPreferencesWindowController()
{
    qCInfo(lcKeloPreferences, "Preferences window released");
}

QLineEdit *TWPreferencesWindowController::customServerPathField() const
{
    return m_ui->customServerPathField;
}

QLineEdit *TWPreferencesWindowController::updateVersionField() const
{
    return m_ui->updateVersionField;
}

QLineEdit *TWPreferencesWindowController::ignoredVersionField() const
{
    return m_ui->ignoredVersionField;
}

QPushButton *TWPreferencesWindowController::saveButton() const
{
    return m_ui->saveButton;
}

QLabel *TWPreferencesWindowController::customServerPathError() const
{
    return m_ui->customServerPathError;
}

// The two directions do not chase each other: idClicked and textEdited are not emitted for
// setChecked and setText, and toggled, which is, meets a setter that ignores an equal value. Runs
// once, from the constructor; a second run would connect each handler twice.
void TWPreferencesWindowController::bindControls()
{
    TWPreferencesViewModel *model = m_model.get();
    // Model to controls.
    showSelectedEnvironment(model->selectedEnvironment());
    connect(model, &TWPreferencesViewModel::selectedEnvironmentChanged, this,
        &TWPreferencesWindowController::showSelectedEnvironment);
    // Filled once and not bound to serverSettingChanged: picking a preset changes the model's
    // address and leaves the text in this field.
    m_ui->customServerPathField->setText(model->customServerPath());
    m_ui->testUpdateCheckBox->setChecked(model->isTestUpdate());
    connect(model, &TWPreferencesViewModel::isTestUpdateChanged, m_ui->testUpdateCheckBox,
        &QCheckBox::setChecked);
    m_ui->testUpdateRequiredCheckBox->setChecked(model->isTestUpdateRequired());
    connect(model, &TWPreferencesViewModel::isTestUpdateRequiredChanged, m_ui->testUpdateRequiredCheckBox,
        &QCheckBox::setChecked);
    const auto showText = [this](QLineEdit *field) {
        return [field](const QString &text) {
            // While the user types, the model signals the same text back; setting it again would
            // throw the cursor to the end in the middle of an edit.
            if (field->text() != text)
                field->setText(text);
        };
    };
    m_ui->updateVersionField->setText(model->testUpdateVersion());
    connect(
        model, &TWPreferencesViewModel::testUpdateVersionChanged, this, showText(m_ui->updateVersionField));
    m_ui->ignoredVersionField->setText(model->ignoredVersion());
    connect(model, &TWPreferencesViewModel::ignoredVersionChanged, this, showText(m_ui->ignoredVersionField));
    m_ui->currentVersionLabel->setText(model->currentVersion());

    // Controls to the model, while it lives. The custom address takes each keystroke, so that typing a
    // preset's address selects that preset at once.
    connect(m_environmentGroup, &QButtonGroup::idClicked, this,
        [this](int id) { environmentButton(static_cast<ServerEnvironmentChoice>(id)); });
    // An edit takes the refusal message away, since that was about the earlier text; the new text
    // is judged at the next save.
    connect(m_ui->customServerPathField, &QLineEdit::textEdited, this, [this](const QString &text) {
        showServerSettingError(false);
        if (m_model)
            m_model->setServerSetting(text);
    });
    connect(m_ui->testUpdateCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
        if (m_model)
            m_model->setIsTestUpdate(checked);
    });
    connect(m_ui->testUpdateRequiredCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
        if (m_model)
            m_model->setIsTestUpdateRequired(checked);
    });
    connect(m_ui->updateVersionField, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_model)
            m_model->setTestUpdateVersion(text);
    });
    connect(m_ui->ignoredVersionField, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_model)
            m_model->setIgnoredVersion(text);
    });
    connect(m_ui->saveButton, &QPushButton::clicked, this, &TWPreferencesWindowController::save);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &TWPreferencesWindowController::cancel);
}

// When typed text matches a preset, this moves the mark from Custom to that preset's button; the
// group is exclusive, so checking one button unchecks the other.
void TWPreferencesWindowController::showSelectedEnvironment(ServerEnvironmentChoice choice)
{
    if (QAbstractButton *button = m_environmentGroup->button(static_cast<int>(choice)))
        button->setChecked(true);
}

// Custom is handled apart because it brings no addresses of its own, so the model keeps the ones
// it has.
void TWPreferencesWindowController::environmentButton(ServerEnvironmentChoice choice)
{
    if (!m_model)
        return;
    showServerSettingError(false);
    if (choice == ServerEnvironmentChoice::Custom)
        m_model->chooseCustom();
    else
        m_model->choosePreset(choice);
}

// Selecting the whole text lets the next keystroke replace the refused address. Hiding must leave
// focus and selection alone, because it also runs on each keystroke in the field.
void TWPreferencesWindowController::showServerSettingError(bool shown)
{
    if (shown) {
        m_ui->customServerPathField->setFocus();
        m_ui->customServerPathField->selectAll();
    }
    m_ui->customServerPathError->setVisible(shown);
}

// A refusal keeps the dialog open and the model alive, so the address can be corrected and saved
// again.
void TWPreferencesWindowController::save()
{
    if (!m_model)
        return;
    // The fields hand the model each keystroke, so nothing being edited is left behind.
    if (!m_model->save()) {
        showServerSettingError(true);
        return;
    }
    accept();
}

void TWPreferencesWindowController::cancel()
{
    reject();
}

// Both accept and reject lead here, as do Escape and closing the window, which QDialog turns into
// a reject, so the model is released whichever way the dialog ends.
void TWPreferencesWindowController::done(int result)
{
    // QDialog::done emits its finished, accepted or rejected signals before it returns, so
    // handlers connected directly run while the model still exists; cleanup must stay after it.
    QDialog::done(result);
    cleanup();
    // Ends a blocking run of this window; a run of another window (an alert under it) goes on.
    if (ModalSession::modalWindow() == this)
        ModalSession::abortModal();
}

// Deleting the model also ends its connections to the controls. Resetting an empty pointer does
// nothing, so a repeated done can pass through here again.
void TWPreferencesWindowController::cleanup()
{
    m_model.reset();
}
