#pragma once
// One row of a course table: the course's name on the highlight colour when selected, and in the active
// table an attendance indicator that cycles through three frames, one a second, while the course's
// attendance session runs; told to hide, it ends its current cycle first.

#include "dispatch/TimerSource.h"

#include <QLabel>
#include <QWidget>

class TWCoursesTableCellView : public QWidget {
    Q_OBJECT
public:
    explicit TWCoursesTableCellView(bool showsIndicator, QWidget *parent = nullptr);

    static QColor selectedRowColor();

    QLabel *textField() const { return m_textField; }
    QString courseName() const { return m_courseName; }
    // Shown whole when it fits, else cut with an ellipsis (the whole name is the row's tool tip).
    void setCourseName(const QString &courseName);
    // Null in the archived table.
    QLabel *imageView() const { return m_imageView; }
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool selected);
    bool isImageHidden() const { return m_isImageHidden; }
    // Starts the indicator when shown and not running; a hidden one stops at the end of its cycle.
    void setIsImageHidden(bool hidden);
    bool isTimerRunning() const { return m_timer != nullptr; }
    int imageIndex() const { return m_imageIndex; }

    void startTimer();
    void animation();
    void stopTimer();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showImage();

    void showCourseName();

    bool m_isSelected = false;
    QString m_courseName;
    QLabel *m_textField = nullptr;
    QLabel *m_imageView = nullptr;
    bool m_isImageHidden = true;
    int m_imageIndex = 0;
    RepeatingTimerPtr m_timer;
};
