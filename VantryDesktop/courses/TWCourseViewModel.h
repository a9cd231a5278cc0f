/*
 * Holds three independent values for the course panel and announces changes to them through Qt
 * properties. It touches no widget: whoever shows a value has to connect to its signal and read
 * the starting value itself, since construction emits nothing.
 */
#pragma once
// The course panel's state: the start button's title and whether its banner and the course's attendance
// session are showing.

#include <QObject>
#include <QString>

inline constexpr char kStartPollingSession[] = "Start Polling Session";
inline constexpr char kStartQuizzingSession[] = "Start Quizzing Session";

class TWCourseViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString sessionButtonTitle READ sessionButtonTitle WRITE setSessionButtonTitle NOTIFY
            sessionButtonTitleChanged)
    Q_PROPERTY(bool isBannerHidden READ isBannerHidden WRITE setIsBannerHidden NOTIFY isBannerHiddenChanged)
    Q_PROPERTY(bool isAttendanceSessionActive READ isAttendanceSessionActive WRITE
            setIsAttendanceSessionActive NOTIFY isAttendanceSessionActiveChanged)
public:
    explicit TWCourseViewModel(QObject *parent = nullptr);

    QString sessionButtonTitle() const { return m_sessionButtonTitle; }
    void setSessionButtonTitle(const QString &title);
    bool isBannerHidden() const { return m_isBannerHidden; }
    void setIsBannerHidden(bool hidden);
    bool isAttendanceSessionActive() const { return m_isAttendanceSessionActive; }
    void setIsAttendanceSessionActive(bool active);

Q_SIGNALS:
    void sessionButtonTitleChanged();
    void isBannerHiddenChanged();
    void isAttendanceSessionActiveChanged();

private:
    // Setting this same title on a new model emits nothing, because the setter compares first.
    QString m_sessionButtonTitle = QString::fromUtf8(kStartPollingSession);
    // A new model counts the banner as showing, so the first setIsBannerHidden(true) signals and a
    // first false does not.
    bool m_isBannerHidden = false;
    bool m_isAttendanceSessionActive = false;
};
