// Every window the gallery registers, typed into and then the program ended through its own way out: what
// was typed is taken by the window (its editing ended as the focus leaving the field ends it) or asked
// about, never dropped without a word; a text the field refuses is never handed on. The windows are the
// gallery's, so a window registered later is covered without being named here.
#include "GalleryFields.h"
#include "QuitRun.h"

#include "startup/DesktopApplication.h"
#include "widgets/TWNumericFieldCheck.h"

#include "alerts/CurrentInstance.h"
#include "doubles/ScriptedAlertPresenter.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Whether the widget's own end of editing came: its editing-finished signal, or the focus leaving it.
class EditingEnd : public QObject {
public:
    explicit EditingEnd(QWidget *field)
    {
        if (auto *line = qobject_cast<QLineEdit *>(field))
            connect(line, &QLineEdit::editingFinished, this, [this, line] {
                ended = true;
                texts << line->text();
            });
        else if (auto *spin = qobject_cast<QAbstractSpinBox *>(field))
            connect(spin, &QAbstractSpinBox::editingFinished, this, [this] { ended = true; });
        else
            field->installEventFilter(this);
    }
    bool ended = false;
    QStringList texts;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        ended = ended || event->type() == QEvent::FocusOut;
        return false;
    }
};

QString textOf(QWidget *field)
{
    if (auto *line = qobject_cast<QLineEdit *>(field))
        return line->text();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(field))
        return spin->text();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
        return plain->toPlainText();
    if (auto *rich = qobject_cast<QTextEdit *>(field))
        return rich->toPlainText();
    return {};
}

} // namespace

TEST(EndingTheProgram, WhatIsTypedInAnyRegisteredWindowIsTakenOrAskedAbout)
{
    ScriptedAlertPresenter alerts;
    ScopedCurrent<AlertPresenter> inPlace(&alerts);
    QStringList faults;
    int typedInto = 0;
    int refusedTexts = 0;
    gallery_fields::forEachEditableField([&](const ScreenGallery::Entry &entry, QWidget *shown) {
        const QPointer<QWidget> field(shown);
        const QString where = ScreenGallery::fileName(entry) + QStringLiteral(": ")
            + QString::fromLatin1(field->metaObject()->className()) + u' ' + field->objectName();
        auto *line = qobject_cast<QLineEdit *>(shown);
        // A number or a name alike; a points field's check refuses "-3", which must never be handed on.
        QStringList typings { QStringLiteral("1") };
        if (line && TWNumericFieldCheck::of(line))
            typings << QStringLiteral("-3");
        for (const QString &typed : typings) {
            if (!field)
                return;
            field->setFocus();
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            const QString before = textOf(field);
            QTest::keyClicks(field, typed);
            if (textOf(field) == before)
                continue; // nothing landed: nothing to lose
            ++typedInto;
            const bool refused = typed == QStringLiteral("-3");
            refusedTexts += refused ? 1 : 0;
            EditingEnd end(field);
            const qsizetype asked = alerts.alerts().size();
            // Staying (the first answer), where asked: the window and its text stand for the next field.
            DesktopApplication desktop;
            const int code = quit_run::runUntilQuitOr(
                [&] { desktop.quit(); }, [&] { return alerts.alerts().size() > asked; });
            const bool wasAsked = alerts.alerts().size() > asked;
            if (refused && (end.ended || !end.texts.isEmpty()))
                faults << where + QStringLiteral(" handed on the refused %1").arg(typed);
            if (!end.ended && !wasAsked)
                faults << where + QStringLiteral(" dropped %1 without a word (code %2)").arg(typed).arg(code);
            if (!wasAsked && code != 0)
                faults << where + QStringLiteral(" did not end the program (%1)").arg(code);
        }
    });
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(u'\n'));
    EXPECT_GE(typedInto, 20) << "the windows' fields were reached";
    EXPECT_GE(refusedTexts, 5) << "the points fields were reached";
}
