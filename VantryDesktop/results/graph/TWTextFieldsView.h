#pragma once
// A row of five small number fields labelled by the answer letters "a" to "e", where the results and
// quizzing windows show and edit each answer's points. The fields start evenly spaced from x = 50 and
// are centred on the view's width as soon as it is resized or drawn.

#include <QMap>
#include <QStringList>
#include <QWidget>

class QLineEdit;

class TWTextFieldsView : public QWidget {
    Q_OBJECT
public:
    explicit TWTextFieldsView(QWidget *parent = nullptr);
    TWTextFieldsView(const QRect &frame, QWidget *parent = nullptr);

    // "a" to "e", in order; a new list each time.
    static QStringList answerLabels();

    // The five fields by answer letter.
    const QMap<QString, QLineEdit *> &answerTextFields() const { return m_answerTextFields; }
    void setAnswerTextFields(const QMap<QString, QLineEdit *> &fields) { m_answerTextFields = fields; }

    // Centres the fields on the view's width, one step of (width - 150) / 5 apart; each keeps its y.
    void layoutFields();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void commonInit();
    QLineEdit *makeLabel(const QPoint &origin);

    QMap<QString, QLineEdit *> m_answerTextFields;
};
