#pragma once
// One row of a course table: the course's name on the highlight colour when selected, and in the active
// table an attendance indicator that cycles through three frames, one a second, while the course's
// attendance session runs; told to hide, it ends its current cycle first.
//
// A list holds one row view per course, hundreds for some instructors: the name is painted by the row
// itself, cut to the width it has when it is drawn, so that a row out of sight costs no text layout and
// a row carries no label or layout of its own.

#include "dispatch/TimerSource.h"

#include <QFont>
#include <QLabel>
#include <QWidget>

class TWCoursesTableCellView : public QWidget {
    Q_OBJECT
public:
    explicit TWCoursesTableCellView(bool showsIndicator, QWidget *parent = nullptr);

    static QColor selectedRowColor();

    QString courseName() const { return m_courseName; }
    // Shown whole when it fits, else cut with an ellipsis (the whole name is the row's tool tip).
    void setCourseName(const QString &courseName);
    // Where the name is drawn: the row less its margins and, while it shows, the indicator.
    QRect courseNameRect() const;
    // The name as it is drawn at the row's present width.
    QString displayedCourseName() const;
    // Null until the indicator first shows, and always in the archived table.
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
    void placeImageView();

    bool m_showsIndicator;
    bool m_isSelected = false;
    QString m_courseName;
    QFont m_nameFont;
    QLabel *m_imageView = nullptr;
    bool m_isImageHidden = true;
    int m_imageIndex = 0;
    RepeatingTimerPtr m_timer;
};
