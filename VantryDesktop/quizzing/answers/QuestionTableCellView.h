#pragma once
// One row of the answers window's question list: the question's number, its type and, once graded, a
// round green check mark. The table colours it; it only paints the colour it was given.

#include <QColor>
#include <QWidget>

class QLabel;
class TWRoundedCustomTextView;

class QuestionTableCellView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 56;

    explicit QuestionTableCellView(QWidget *parent = nullptr);

    // Stored for the next paint; the table reloads its rows to show it.
    void updateBackgroundColor(const QColor &color) { m_BackgroundColor = color; }
    QColor backgroundColor() const { return m_BackgroundColor; }

    QLabel *questionNumberLabel() const { return m_questionNumberLabel; }
    QLabel *questionTypeLabel() const { return m_questionTypeLabel; }
    TWRoundedCustomTextView *gradedCheckmarkIconView() const { return m_gradedCheckmarkIconView; }
    QColor questionTypeLabelDefaultTextColor() const { return m_questionTypeLabelDefaultTextColor; }

    static void setTextColor(QLabel *label, const QColor &color);
    static QColor textColor(const QLabel *label);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QColor m_BackgroundColor = Qt::white;
    QLabel *m_questionNumberLabel = nullptr;
    QLabel *m_questionTypeLabel = nullptr;
    TWRoundedCustomTextView *m_gradedCheckmarkIconView = nullptr;
    QColor m_questionTypeLabelDefaultTextColor;
};
