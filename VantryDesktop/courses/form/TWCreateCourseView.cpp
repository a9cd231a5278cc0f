#include "courses/form/TWCreateCourseView.h"

#include "courses/CourseImages.h"
#include "courses/CoursesLog.h"
#include "courses/form/CourseFormNotifications.h"
#include "courses/form/TWCreateCourseViewModel.h"
#include "courses/form/TWMeetingTimeEdit.h"
#include "courses/form/TWScrollListView.h"

#include "widgets/TWClickableTextField.h"
#include "widgets/TWColor.h"
#include "widgets/TWCustomBox.h"
#include "widgets/TWCustomTextFieldFormatter.h"
#include "widgets/TWDate.h"
#include "widgets/TWDateFormatter.h"
#include "widgets/TWDetachFields.h"
#include "widgets/TWLabel.h"
#include "widgets/TWNumericFieldCheck.h"
#include "widgets/TWWindowControllerBase.h"

#include "core/VantryDate.h"
#include "records/KeloCourse.h"
#include "records/KeloCourseSettings.h"

#include "bundle/Localizer.h"
#include "gateway/GatewayPort.h"
#include "notifications/NotificationCenter.h"

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCalendar>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolBar>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

QString latin1(const char *text)
{
    return QString::fromLatin1(text);
}

QString localized(const char *text)
{
    return Localizer::localizedString(QString::fromUtf8(text));
}

QFont systemFont(qreal size)
{
    return TWWindowControllerBase::systemFont(size);
}

constexpr char kStartDateInvalidMessage[] = "Start date must be a valid date.";
constexpr char kEndDateInvalidMessage[] = "End date must be a valid date.";
constexpr char kEndDateBeforeStartMessage[] = "End date must be after start date.";
constexpr char kStartDateTooLateMessage[] = "Start date cannot be more than one year from today.";
constexpr char kEndDateTooLateMessage[] = "End date cannot be more than one year from today.";
// The "five" of kCourseFormEarliestStartYears.
constexpr char kStartDateTooEarlyMessage[] = "Start date cannot be more than five years before today.";
constexpr char kStartDateOtherCalendarFormat[]
    = "Start date %1 looks like a year of the %2 calendar: type the date in the Gregorian calendar.";
constexpr char kEndDateOtherCalendarFormat[]
    = "End date %1 looks like a year of the %2 calendar: type the date in the Gregorian calendar.";
constexpr char kCharacterLeftFormat[] = "%1 character left";
constexpr char kCharactersLeftFormat[] = "%1 characters left";

const char *const kWeekdayNames[7]
    = { "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday" };

// Layout, from the top of the form down.
constexpr int kLabelX = 20;
constexpr int kLabelWidth = 150;
constexpr int kFieldX = 180;
constexpr int kFieldWidth = 310;
constexpr int kFieldHeight = 24;
constexpr int kDateFieldWidth = 100;
constexpr int kEndDateOffset = 210;
constexpr int kCalendarWidth = 230;
constexpr int kCalendarHeight = 170;
constexpr int kMeetingRowSpacing = 30;
constexpr int kButtonWidth = 125;
constexpr int kButtonHeight = 32;
constexpr int kButtonBottomMargin = 17;
constexpr int kButtonOverlap = 5;
constexpr int kCompletionListHeight = 350;
// The introduction's rows at the top of a new course's form, which an edited course's form leaves out.
constexpr int kEditingIntroductionHeight = 50;

// The polling options' frame, as wide and high as the smallest settings window.
constexpr int kPollingOptionsWidth = 596;
constexpr int kPollingOptionsHeight = 688;
constexpr QRect kPollingOptionsBox(31, 43, 535, 523);
constexpr QRect kPollingOptionsTabs(200, 29, 200, 30);
constexpr QSize kToolbarIconSize(32, 32);

// The width a line edit needs to show a text of the given width whole: the text, the line edit's own two
// points either side of it, its text and contents margins, and the frame its style draws around them.
int lineEditWidthForText(const QLineEdit *field, int textWidth)
{
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->rect();
    option.lineWidth
        = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QMargins text = field->textMargins();
    const QMargins contents = field->contentsMargins();
    const QSize inner(textWidth + 2 * 2 + 1 + text.left() + text.right() + contents.left() + contents.right(),
        field->height());
    return field->style()->sizeFromContents(QStyle::CT_LineEdit, &option, inner, field).width();
}

// While it lives, the application's key presses and releases, shortcuts and mouse presses go nowhere.
class InputDiscarder : public QObject {
public:
    InputDiscarder() { qApp->installEventFilter(this); }
    ~InputDiscarder() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            return false;
        }
    }
};

// The calendar among whose years around today a year read as Gregorian falls, by name; none for a year of no
// other calendar. People used to another calendar type its year out of habit, and the desktop reads it as a
// Gregorian one: the Persian (Solar Hijri) and the Islamic years lie some six hundred years back, the Thai
// Buddhist era's 543 years on.
const char *otherCalendarOfYear(int year, const QDate &today)
{
    struct Calendar {
        const char *name;
        int yearToday;
    };
    const Calendar calendars[] = {
        { "Persian", today.year(QCalendar(QCalendar::System::Jalali)) },
        { "Islamic", today.year(QCalendar(QCalendar::System::IslamicCivil)) },
        { "Buddhist", today.year() + 543 },
    };
    for (const Calendar &calendar : calendars)
        if (std::abs(year - calendar.yearToday) <= kCourseFormOtherCalendarYears)
            return calendar.name;
    return nullptr;
}

// The calendar whose year a date's text shows, by its numbers alone (digits of any script), whether or not
// the rest makes a Gregorian date: the 31st of Tir ("1404/4/31") is a Persian day no Gregorian month has.
// The year is the text's one four-digit number; or, where the date format writes two-digit years and its
// people count the Buddhist era (the Thai "d/M/yy"), a two-digit number of that era's years around today
// ("69" for 2569), which no day or month reaches.
const char *otherCalendarOfText(const QString &text, const TWDateConventions &format, const QDate &today)
{
    struct Number {
        int value;
        int digits;
    };
    std::vector<Number> numbers;
    Number number { 0, 0 };
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text.at(i).isDigit()) {
            if (++number.digits <= 4)
                number.value = number.value * 10 + text.at(i).digitValue();
            continue;
        }
        if (number.digits > 0)
            numbers.push_back(number);
        number = { 0, 0 };
    }
    const auto longer
        = std::count_if(numbers.begin(), numbers.end(), [](const Number &n) { return n.digits > 2; });
    if (longer > 1)
        return nullptr;
    if (longer == 1) {
        const Number year
            = *std::find_if(numbers.begin(), numbers.end(), [](const Number &n) { return n.digits > 2; });
        return year.digits == 4 ? otherCalendarOfYear(year.value, today) : nullptr;
    }
    // The date format the desktop set writes the years; the language (or the region) counts them.
    const QString &pattern = format.shortFormat;
    const bool twoDigitYears = pattern.contains(u"yy") && !pattern.contains(u"yyy");
    const bool buddhistEra
        = format.locale.language() == QLocale::Thai || format.locale.territory() == QLocale::Thailand;
    if (!twoDigitYears || !buddhistEra)
        return nullptr;
    for (const Number &n : numbers)
        if (n.digits == 2)
            if (const char *calendar = otherCalendarOfYear(2500 + n.value, today))
                return calendar;
    return nullptr;
}

// A meeting time picker's first value: eight in the morning in the central time zone, shown in local time.
QDateTime initialMeetingTime()
{
    return QDateTime(QDate(1990, 1, 1), QTime(14, 0), Qt::UTC).toLocalTime();
}

} // namespace

TWDateLinkField::TWDateLinkField(QWidget *parent)
    : QLineEdit(parent)
{
    setEnabledAndColor(true);
}

void TWDateLinkField::setEnabledAndColor(bool flag)
{
    m_linkEnabled = flag;
    setReadOnly(!flag);
    setFocusPolicy(flag ? Qt::StrongFocus : Qt::NoFocus);
    QPalette colors = palette();
    colors.setColor(QPalette::Text, flag ? QColor(0, 104, 218) : QColor(Qt::black));
    setPalette(colors);
    setCursor(flag ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void TWDateLinkField::mousePressEvent(QMouseEvent *event)
{
    if (!m_linkEnabled) {
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

TWCreateCourseView::TWCreateCourseView(const QRect &frame, TWCreateCourseViewModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_courseDateFormatter(TWDateFormatter::courseDateFormatter())
{
    qCDebug(lcKeloCourses, "%d %s %s", __LINE__, "TWCreateCourseView", "initWithFrame:andModel:");
    setGeometry(frame);
    setAttribute(Qt::WA_TranslucentBackground);

    int y = 15;
    m_descriptionLabel1 = createLabelWithText(latin1(DESCRIPTION_LABEL_1_TEXT), QRect(kLabelX, y, 560, 18));
    m_descriptionLabel2
        = createLabelWithText(latin1(DESCRIPTION_LABEL_2_TEXT), QRect(kLabelX, y + 18, 560, 18));

    // Institution.
    y = 70;
    m_institutionNameField = createFieldWithFrame(QRect(kFieldX, y, kFieldWidth, kFieldHeight), 1);
    createLabelWithText(QStringLiteral("Your Institution:"), QRect(kLabelX, y + 3, kLabelWidth, 18))
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    requiredLabel(QRect(kLabelX, y + 21, kLabelWidth, 14));
    m_cannotFindYourInstitutionLabel = TWWindowControllerBase::clickableLabel(
        localized("Can't find your institution?"), [this](TWClickableTextField *) { findCourseLink(); }, this,
        QRect(kFieldX, y + kFieldHeight + 3, kFieldWidth, 16));
    m_cannotFindYourInstitutionLabel->setParent(this);
    m_cannotFindYourInstitutionLabel->setFont(systemFont(11));
    m_cannotFindYourInstitutionLabel->setTextColor(QColor(0, 104, 218));

    // Course name.
    y = 130;
    m_courseNameField = createFieldWithFrame(QRect(kFieldX, y, kFieldWidth, kFieldHeight), 0);
    limitLength(m_courseNameField);
    createLabelWithText(QStringLiteral("Course Name:"), QRect(kLabelX, y + 3, kLabelWidth, 18))
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    requiredLabel(QRect(kLabelX, y + 21, kLabelWidth, 14));

    // Dates: today and 180 days on, each no later than a year from today.
    y = 185;
    const QDateTime now = today();
    m_pickerMaxDate = TWDate::calculateOneYearFromDate(now);
    m_startPickerDate = now;
    m_endPickerDate = TWDate::calculateDaysFromDate(kCourseFormDefaultCourseLengthDays, now);
    m_endPickerMinDate = now;
    m_earliestStartDate = now.date().addYears(-kCourseFormEarliestStartYears);

    // Each date field is as wide as the widest date the language writes (a German "28.12.26", an American
    // "Sep 28, 2027"), and never narrower than drawn: a narrower field scrolls the date's first digits out of
    // sight. The end date's label and field move right by what the start field grew.
    m_startDateField = static_cast<TWDateLinkField *>(
        createFieldWithFrame(QRect(kFieldX, y, kDateFieldWidth, kFieldHeight), 2));
    const int dateFieldWidth = std::max(kDateFieldWidth,
        lineEditWidthForText(
            m_startDateField, m_courseDateFormatter->widestDateWidth(m_startDateField->fontMetrics())));
    const int endShift = dateFieldWidth - kDateFieldWidth;
    m_startDateField->resize(dateFieldWidth, kFieldHeight);
    writeDate(m_startDateField, m_startPickerDate);
    createLabelWithText(QStringLiteral("Start Date:"), QRect(kLabelX, y + 3, kLabelWidth, 18))
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    requiredLabel(QRect(kLabelX, y + 21, kLabelWidth, 14));
    m_startDatePicker
        = createCalendarWithFrame(QRect(kFieldX, y + kFieldHeight, kCalendarWidth, kCalendarHeight));

    m_endDateField = static_cast<TWDateLinkField *>(
        createFieldWithFrame(QRect(kFieldX + kEndDateOffset + endShift, y, dateFieldWidth, kFieldHeight), 2));
    writeDate(m_endDateField, m_endPickerDate);
    createLabelWithText(QStringLiteral("End Date:"), QRect(kFieldX + 110 + endShift, y + 3, 95, 18))
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    requiredLabel(QRect(kFieldX + 110 + endShift, y + 21, 95, 14));
    m_endDatePicker = createCalendarWithFrame(
        QRect(kFieldX + kEndDateOffset + endShift, y + kFieldHeight, kCalendarWidth, kCalendarHeight));
    if (m_model) {
        m_model->setStartDate(m_startPickerDate.date());
        m_model->setEndDate(m_endPickerDate.date());
    }

    // Divider.
    y = 240;
    auto *leftLine = new QWidget(this);
    leftLine->setGeometry(kLabelX, y + 8, 240, 1);
    leftLine->setAutoFillBackground(true);
    QPalette lineColors = leftLine->palette();
    lineColors.setColor(QPalette::Window, TWColor::createCourseLineColor());
    leftLine->setPalette(lineColors);
    auto *rightLine = new QWidget(this);
    rightLine->setGeometry(kLabelX + 320, y + 8, 230, 1);
    rightLine->setAutoFillBackground(true);
    rightLine->setPalette(lineColors);
    QLabel *optional = createLabelWithText(QStringLiteral("optional"), QRect(kLabelX + 240, y, 80, 16));
    optional->setAlignment(Qt::AlignCenter);
    optional->setFont(systemFont(11));
    QPalette optionalColors = optional->palette();
    optionalColors.setColor(QPalette::WindowText, TWColor::createCourseOptionalLabelColor());
    optional->setPalette(optionalColors);

    // Course ID and term.
    y = 265;
    m_courseIdField = createFieldWithFrame(QRect(kFieldX, y, kFieldWidth, kFieldHeight), 0);
    limitLength(m_courseIdField);
    createLabelWithText(QStringLiteral("Course ID:"), QRect(kLabelX, y + 3, kLabelWidth, 18))
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    y = 300;
    m_termField = createFieldWithFrame(QRect(kFieldX, y, kFieldWidth, kFieldHeight), 0);
    limitLength(m_termField);
    m_termField->setPlaceholderText(localized("ex. Spring 2014"));
    createLabelWithText(QStringLiteral("Term:"), QRect(kLabelX, y + 3, kLabelWidth, 18))
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Meeting times, Monday first.
    y = 340;
    createLabelWithText(QStringLiteral("Meeting Times:"), QRect(kLabelX, y + 1, kLabelWidth, 18))
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (int day = 0; day < 7; ++day) {
        const int rowY = y + day * kMeetingRowSpacing;
        QCheckBox *box = createMeetingTimeButtonWithFrame(QRect(kFieldX, rowY, 20, 20));
        m_meetingTimeButtons[size_t(day)] = box;
        m_weekdayLabels[size_t(day)]
            = createLabelWithText(latin1(kWeekdayNames[day]), QRect(kFieldX + 25, rowY + 1, 80, 18));
        QDateTimeEdit *picker = createMeetingTimePickerWithFrame(QRect(kFieldX + 110, rowY - 3, 90, 25));
        m_meetingTimePickers[size_t(day)] = picker;
        connect(box, &QCheckBox::toggled, this, [this, day] { meetingTimeButtonToggled(day); });
        connect(
            picker, &QDateTimeEdit::dateTimeChanged, this, [this, picker] { meetingTimeWasChanged(picker); });
        // The calendars lie over the rows below their fields.
        if (day == 0) {
            m_startDatePicker->raise();
            m_endDatePicker->raise();
        }
    }
    m_startDatePicker->raise();
    m_endDatePicker->raise();

    // The completion list opens downwards from the institution field.
    const QRect institution = m_institutionNameField->geometry();
    m_institutionCompletionScrollListView = new TWScrollListView(
        QRect(institution.left(), institution.bottom() + 1, institution.width(), kCompletionListHeight),
        this);
    m_institutionCompletionScrollListView->hide();
    m_institutionCompletionScrollListView->raise();
    m_institutionCompletionScrollListView->installEventFilter(this);
    // The list goes as the field is left, by Tab or otherwise.
    m_institutionNameField->installEventFilter(this);
    NotificationCenter::defaultCenter().addObserver(this,
        latin1(kCreateCourseScrollListRowClickedNotification), m_institutionCompletionScrollListView,
        [this](const Notification &notification) { scrollListRowClicked(notification.userInfo); });

    // Cancel and Create; Create overlaps Cancel by a few points, as push buttons sit side by side.
    const int buttonY = frame.height() - kButtonBottomMargin - kButtonHeight;
    const int cancelX = frame.width() - 2 * kButtonWidth + kButtonOverlap - 20;
    m_cancelButton = createButtonWithTitle(
        QStringLiteral("Cancel"), QRect(cancelX, buttonY, kButtonWidth, kButtonHeight));
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    m_createButton = createButtonWithTitle(QStringLiteral("Create"),
        QRect(cancelX + kButtonWidth - kButtonOverlap, buttonY, kButtonWidth, kButtonHeight));
    m_createButton->setEnabled(false);
    m_createButton->setDefault(true);
    connect(m_createButton, &QPushButton::clicked, this, [this] { create(); });
    // The names whole-program tests find the form's parts by.
    m_institutionNameField->setObjectName(QStringLiteral("institutionNameField"));
    m_courseNameField->setObjectName(QStringLiteral("courseNameField"));
    m_courseIdField->setObjectName(QStringLiteral("courseIdField"));
    m_termField->setObjectName(QStringLiteral("termField"));
    m_startDateField->setObjectName(QStringLiteral("startDateField"));
    m_endDateField->setObjectName(QStringLiteral("endDateField"));
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_createButton->setObjectName(QStringLiteral("createButton"));
    for (int day = 0; day < 7; ++day) {
        const QString weekday = latin1(kWeekdayNames[day]).toLower();
        m_meetingTimeButtons[size_t(day)]->setObjectName(weekday + QStringLiteral("MeetingTimeButton"));
        m_meetingTimePickers[size_t(day)]->setObjectName(
            weekday + QStringLiteral("MeetingTimeSelectionDatePicker"));
    }

    // The form follows its own fields; the institution field's searching is the window's.
    for (QLineEdit *field : { static_cast<QLineEdit *>(m_startDateField),
             static_cast<QLineEdit *>(m_endDateField), m_courseNameField, m_courseIdField, m_termField }) {
        connect(field, &QLineEdit::textEdited, this, [this, field] { fieldTextChanged(field); });
        connect(field, &QLineEdit::editingFinished, this, [this, field] { fieldEditingFinished(field); });
    }
    m_startDateField->installEventFilter(this);
    m_endDateField->installEventFilter(this);
    // A refused date stays as typed with its reason beside it, as every refused entry of the program does;
    // nothing takes another date in its place.
    for (QLineEdit *field :
        { static_cast<QLineEdit *>(m_startDateField), static_cast<QLineEdit *>(m_endDateField) })
        TWNumericFieldCheck::attach(
            field, [this, field](const QString &) { return dateRefusal(field); }, QString());
    connect(m_startDateField, &TWDateLinkField::clicked, this,
        [this] { clickableTextFieldClicked(m_startDateField); });
    connect(m_endDateField, &TWDateLinkField::clicked, this,
        [this] { clickableTextFieldClicked(m_endDateField); });
    connect(m_startDatePicker, &QCalendarWidget::clicked, this,
        [this](const QDate &date) { datePicked(m_startDatePicker, date); });
    connect(m_endDatePicker, &QCalendarWidget::clicked, this,
        [this](const QDate &date) { datePicked(m_endDatePicker, date); });
    connect(m_startDatePicker, &QCalendarWidget::activated, this,
        [this](const QDate &date) { datePicked(m_startDatePicker, date); });
    connect(m_endDatePicker, &QCalendarWidget::activated, this,
        [this](const QDate &date) { datePicked(m_endDatePicker, date); });

    // The keyboard loop through the meeting times and the buttons back to the top. A checked day's time comes
    // after its box, so that the whole form can be filled from the keyboard; hidden times are passed over.
    for (int day = 0; day < 6; ++day) {
        setTabOrder(m_meetingTimeButtons[size_t(day)], m_meetingTimePickers[size_t(day)]);
        setTabOrder(m_meetingTimePickers[size_t(day)], m_meetingTimeButtons[size_t(day) + 1]);
    }
    setTabOrder(m_meetingTimeButtons[6], m_meetingTimePickers[6]);
    setTabOrder(m_meetingTimePickers[6], m_cancelButton);
    setTabOrder(m_cancelButton, m_createButton);
    setTabOrder(m_createButton, m_institutionNameField);

    // The base-frequency choice follows the base station as it is plugged in and pulled out.
    m_gateway = &GatewayPort::current();
    connect(m_gateway, &GatewayPort::isMoviraGatewayConnectedChanged, this,
        [this](bool connected) { gatewayConnectionChanged(connected); });
}

TWCreateCourseView::~TWCreateCourseView()
{
    qCDebug(lcKeloCourses, "%d %s %s", __LINE__, "TWCreateCourseView", "dealloc");
    // The date fields' checks ask this form why a text is refused: they go before its members do.
    for (QLineEdit *field :
        { static_cast<QLineEdit *>(m_startDateField), static_cast<QLineEdit *>(m_endDateField) })
        delete TWNumericFieldCheck::of(field);
    watchClicksAroundTheList(false);
    NotificationCenter::defaultCenter().removeObserver(this);
    // The window takes the toolbar and the polling options' frame; those it never took go with the form.
    if (m_toolbar && !m_toolbar->parent())
        delete m_toolbar.data();
    if (m_containerViewForPollingOptions && !m_containerViewForPollingOptions->parent())
        delete m_containerViewForPollingOptions.data();
    TWDetachFields::from(this, this);
}

void TWCreateCourseView::clearReferences()
{
    watchClicksAroundTheList(false);
    NotificationCenter::defaultCenter().removeObserver(this);
    if (m_gateway)
        disconnect(m_gateway, nullptr, this, nullptr);
}

QDateTime TWCreateCourseView::today()
{
    return VantryDate::now().toQDateTime().toLocalTime();
}

QDateTime TWCreateCourseView::dateFromText(const QString &text) const
{
    return m_courseDateFormatter->dateFromString(text.trimmed());
}

QString TWCreateCourseView::textFromDate(const QDateTime &date) const
{
    return m_courseDateFormatter->stringFromDate(date);
}

bool TWCreateCourseView::dateStringIsValid(const QString &text)
{
    return TWDateFormatter::nonLocalizedStringFromDateFormatter()->dateFromString(text.trimmed()).isValid();
}

bool TWCreateCourseView::textIsAcceptedDate(const QString &text) const
{
    const QDateTime date = dateFromText(text);
    return date.isValid()
        && dateStringIsValid(TWDateFormatter::nonLocalizedStringFromDateFormatter()->stringFromDate(date));
}

QDateTime TWCreateCourseView::fieldDate(const QLineEdit *field) const
{
    const QString text = field->text();
    if (field == m_startDateField && m_loadedStartDate.isValid() && text == m_loadedStartText)
        return m_loadedStartDate.startOfDay();
    if (field == m_endDateField && m_loadedEndDate.isValid() && text == m_loadedEndText)
        return m_loadedEndDate.startOfDay();
    if (showsWrittenDate(field))
        return writtenDate(field).day.startOfDay();
    return textIsAcceptedDate(text) ? dateFromText(text) : QDateTime();
}

const TWCreateCourseView::WrittenDate &TWCreateCourseView::writtenDate(const QLineEdit *field) const
{
    return field == m_startDateField ? m_writtenStart : m_writtenEnd;
}

bool TWCreateCourseView::showsWrittenDate(const QLineEdit *field) const
{
    const WrittenDate &written = writtenDate(field);
    return written.day.isValid() && field->text() == written.text;
}

void TWCreateCourseView::writeDate(QLineEdit *field, const QDateTime &date)
{
    // Remembered before the text is set: what its change sets off reads the field, and may replace the
    // date given here.
    WrittenDate &written = field == m_startDateField ? m_writtenStart : m_writtenEnd;
    written = { textFromDate(date), date.toLocalTime().date() };
    field->setText(written.text);
}

QDate TWCreateCourseView::earliestStartDate() const
{
    return m_loadedStartDate.isValid() ? std::min(m_earliestStartDate, m_loadedStartDate)
                                       : m_earliestStartDate;
}

std::optional<QString> TWCreateCourseView::dateRefusal(const QLineEdit *field, Said said) const
{
    const bool start = field == m_startDateField;
    if (!start && field != m_endDateField)
        return std::nullopt;
    const QString text = field->text();
    if (text.isEmpty())
        return std::nullopt;
    const QDateTime typed = fieldDate(field);
    const QDate todayDate = today().date();
    const auto otherCalendarReason = [&](const char *calendar) {
        return localized(start ? kStartDateOtherCalendarFormat : kEndDateOtherCalendarFormat)
            .arg(text.trimmed(), localized(calendar));
    };
    if (!typed.isValid()) {
        if (const char *calendar = otherCalendarOfText(text, m_courseDateFormatter->conventions(), todayDate))
            return otherCalendarReason(calendar);
        // The reader's reason, where the text comes close to a date, says what to mend.
        QString reason;
        m_courseDateFormatter->dateFromString(text.trimmed(), &reason);
        const QString refusal = localized(start ? kStartDateInvalidMessage : kEndDateInvalidMessage);
        return reason.isEmpty() || said == Said::Aloud ? refusal : refusal + u' ' + reason;
    }
    // The course's own date, as it was loaded, passes the limits wherever it lies: a course is saved
    // without its dates being changed.
    const bool loaded = typed.date() == (start ? m_loadedStartDate : m_loadedEndDate);
    // A day the form wrote (picked in its calendar, or taken by an earlier check) was not typed: no habit of
    // another calendar wrote its year.
    const bool written = showsWrittenDate(field);
    // Named before any limit: "more than a year from today" is not why a Buddhist-era year is wrong.
    if (!loaded && !written) {
        const char *calendar = otherCalendarOfYear(typed.date().year(), todayDate);
        if (!calendar)
            calendar = otherCalendarOfText(text, m_courseDateFormatter->conventions(), todayDate);
        if (calendar)
            return otherCalendarReason(calendar);
    }
    if (!start) {
        const QDateTime startDate = fieldDate(m_startDateField);
        if (startDate.isValid() && typed < startDate)
            return localized(kEndDateBeforeStartMessage);
    }
    if (loaded)
        return std::nullopt;
    if (typed >= m_pickerMaxDate)
        return localized(start ? kStartDateTooLateMessage : kEndDateTooLateMessage);
    // A typed start goes back five years; the days the start calendar offers, to an edited course's own
    // earlier start as well.
    if (start && typed.date() < (written ? earliestStartDate() : m_earliestStartDate))
        return localized(kStartDateTooEarlyMessage);
    return std::nullopt;
}

// Controls.

QLabel *TWCreateCourseView::createLabelWithText(const QString &text, const QRect &frame)
{
    auto *label = new TWLabel(Localizer::localizedString(text), this);
    label->setGeometry(frame);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setFrameShape(QFrame::NoFrame);
    label->setAutoFillBackground(false);
    label->setFont(systemFont(13));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

void TWCreateCourseView::requiredLabel(const QRect &frame)
{
    QLabel *label = createLabelWithText(QStringLiteral("Required"), frame);
    label->setFont(systemFont(11));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, TWColor::createCourseWindowRequiredLabelColor());
    label->setPalette(colors);
}

QLineEdit *TWCreateCourseView::createFieldWithFrame(const QRect &frame, int type)
{
    QLineEdit *field = nullptr;
    switch (type) {
    case 0:
    case 1:
        // A line edit ends a token at Return rather than adding a line, as the institution field wants.
        field = new QLineEdit(this);
        break;
    case 2:
        field = new TWDateLinkField(this);
        break;
    default:
        Q_ASSERT_X(false, "createFieldWithFrame", "Invalid type.");
        return nullptr;
    }
    field->setGeometry(frame);
    field->setFont(systemFont(14));
    field->setFrame(true);
    return field;
}

QCalendarWidget *TWCreateCourseView::createCalendarWithFrame(const QRect &frame)
{
    auto *calendar = new QCalendarWidget(this);
    calendar->setGeometry(frame);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setGridVisible(false);
    calendar->setAutoFillBackground(true);
    calendar->setFont(systemFont(10));
    calendar->hide();
    return calendar;
}

QDateTimeEdit *TWCreateCourseView::createMeetingTimePickerWithFrame(const QRect &frame)
{
    auto *picker = new TWMeetingTimeEdit(this);
    picker->setGeometry(frame);
    picker->setTimeSpec(Qt::LocalTime);
    // Hours and minutes only, whatever the language's short time shows.
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    format.remove(QStringLiteral(":ss"));
    // An hour without its leading zero: a typed "1" then waits for a second digit instead of becoming 01 and
    // sending the next digit on to the minutes.
    format.replace(QStringLiteral("HH"), QStringLiteral("H"))
        .replace(QStringLiteral("hh"), QStringLiteral("h"));
    picker->setDisplayFormat(format);
    picker->setDateTime(initialMeetingTime());
    picker->setFont(systemFont(13));
    picker->hide();
    return picker;
}

QCheckBox *TWCreateCourseView::createMeetingTimeButtonWithFrame(const QRect &frame)
{
    auto *box = new QCheckBox(this);
    box->setGeometry(frame);
    box->setEnabled(true);
    return box;
}

QPushButton *TWCreateCourseView::createButtonWithTitle(const QString &title, const QRect &frame)
{
    auto *button = new QPushButton(Localizer::localizedString(title), this);
    button->setGeometry(frame);
    button->setFont(systemFont(13));
    return button;
}

void TWCreateCourseView::limitLength(QLineEdit *field)
{
    // A paste is cut to the room left, where a plain limit would refuse all of it, and cut between two
    // characters: the field's own limit counts 16-bit units and would keep half of an emoji.
    (new TWCustomTextFieldFormatter(kCourseFormTextFieldMaxLength, field))->cutsPastesIn(field);
    const QRect frame = field->geometry();
    QLabel *counter = createLabelWithText(QString(), QRect(frame.right() + 6, frame.top() + 4, 100, 16));
    counter->setFont(systemFont(10));
    QPalette colors = counter->palette();
    colors.setColor(QPalette::WindowText, TWColor::createCourseOptionalLabelColor());
    counter->setPalette(colors);
    counter->hide();
    const size_t index = field == m_courseNameField ? 0 : field == m_courseIdField ? 1 : 2;
    const char *const names[3] = { "courseNameLengthCounter", "courseIdLengthCounter", "termLengthCounter" };
    counter->setObjectName(latin1(names[index]));
    m_lengthCounters[index] = counter;
    connect(field, &QLineEdit::textChanged, this, [this, field] { updateLengthCounter(field); });
}

QLabel *TWCreateCourseView::lengthCounterLabel(QLineEdit *field) const
{
    if (field == m_courseNameField)
        return m_lengthCounters[0];
    if (field == m_courseIdField)
        return m_lengthCounters[1];
    if (field == m_termField)
        return m_lengthCounters[2];
    return nullptr;
}

void TWCreateCourseView::updateLengthCounter(QLineEdit *field)
{
    QLabel *counter = lengthCounterLabel(field);
    if (counter == nullptr)
        return;
    const qsizetype left = std::max<qsizetype>(0, kCourseFormTextFieldMaxLength - field->text().size());
    counter->setText(localized(left == 1 ? kCharacterLeftFormat : kCharactersLeftFormat).arg(left));
    counter->setVisible(left <= kCourseFormLengthCounterThreshold);
}

// The Create button and the form's own fields.

bool TWCreateCourseView::createButtonShouldBeEnabled() const
{
    return !m_institutionNameField->text().isEmpty() && !m_courseNameField->text().isEmpty() && m_model
        && m_model->startDate().isValid() && m_model->endDate().isValid();
}

void TWCreateCourseView::updateCreateButton()
{
    m_createButton->setEnabled(createButtonShouldBeEnabled());
}

void TWCreateCourseView::fieldTextChanged(QLineEdit *field)
{
    if (field == m_startDateField && m_startDatePicker->isVisible()) {
        showStartCalendar(false);
        showAppropriateViewsToDisplayDatePicker();
    } else if (field == m_endDateField && m_endDatePicker->isVisible()) {
        showEndCalendar(false);
    }
    updateCreateButton();
}

void TWCreateCourseView::fieldEditingFinished(QLineEdit *field)
{
    if (field == m_startDateField || field == m_endDateField) {
        // The alert of a failed check takes the focus, which ends the field's editing again: one check is
        // enough.
        if (m_checkingDates)
            return;
        // Only a move to another of the form's fields is interrupted by the alert.
        QWidget *next = QApplication::focusWidget();
        const bool movedOn = next != nullptr && next != field && window()->isActiveWindow()
            && isAncestorOf(next) && next != m_cancelButton && next != m_createButton
            && !m_startDatePicker->isAncestorOf(next) && !m_endDatePicker->isAncestorOf(next);
        m_checkingDates = true;
        m_checkingEndOfEditing = true;
        m_quietDateChecks = !movedOn;
        const QPointer<TWCreateCourseView> self(this);
        const bool valid = checkDateFields(field != m_startDateField);
        // The alert's nested loop may have seen the form go with its window.
        if (!self)
            return;
        m_quietDateChecks = false;
        m_checkingEndOfEditing = false;
        m_checkingDates = false;
        if (!valid)
            return;
        if (field == m_startDateField)
            setEndDatePickerMinValue();
    }
    updateCreateButton();
}

bool TWCreateCourseView::dateFieldReturnPassesCheck()
{
    if (m_checkingDates)
        return true;
    // Return ends the field's editing and then presses the window's default button. A date the check refused,
    // which its alert may have put right in the field, must not be saved by the same key.
    m_checkingDates = true;
    m_checkingEndOfEditing = true;
    const QPointer<TWCreateCourseView> self(this);
    const bool valid = validateDateFields();
    if (!self)
        return false;
    m_checkingEndOfEditing = false;
    m_checkingDates = false;
    return valid;
}

void TWCreateCourseView::refuseDate(QLineEdit *field, const QString &message)
{
    // Said beside the field as it is left (its check does); the alert waits for the Save or the Return.
    if (m_quietDateChecks)
        return;
    emit dateRefused();
    const QPointer<QLineEdit> refused(field);
    // The keys stay in the field that holds the refused date (Tab had moved them on): the alert's answer
    // gives them back there.
    if (field->isVisible() && field->isEnabled())
        field->setFocus(Qt::OtherFocusReason);
    if (m_checkingEndOfEditing) {
        // Keys the user typed on after leaving the field wait in the window system's queue. Delivered once
        // the alert shows, they would answer it (a space presses OK) and then fill the next field in its
        // place. Everything queued up to now is delivered here and goes nowhere.
        const InputDiscarder discarder;
        QGuiApplication::sync();
    }
    TWWindowControllerBase::showErrorWithMessage(message);
    // The alert's nested loop may have seen the form go.
    if (!refused || !refused->isVisible() || !refused->isEnabled())
        return;
    refused->setFocus(Qt::OtherFocusReason);
    if (TWNumericFieldCheck *check = TWNumericFieldCheck::of(refused))
        check->check();
}

void TWCreateCourseView::watchClicksAroundTheList(bool watch)
{
    if (watch == m_watchingClicks)
        return;
    m_watchingClicks = watch;
    if (watch)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool TWCreateCourseView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == m_startDateField || watched == m_endDateField) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !dateFieldReturnPassesCheck()) {
                event->accept();
                return true;
            }
        }
        break;
    case QEvent::Show:
    case QEvent::Hide:
        if (watched == m_institutionCompletionScrollListView)
            watchClicksAroundTheList(event->type() == QEvent::Show);
        break;
    case QEvent::FocusOut:
        // Left by Tab or otherwise, the field ends its editing and its list goes: shown on, it would lie over
        // the fields below and take the clicks meant for them.
        if (watched == m_institutionNameField)
            m_institutionCompletionScrollListView->hide();
        break;
    case QEvent::MouseButtonPress:
        // A press elsewhere in this window puts the list away and goes on to what it was meant for.
        if (m_watchingClicks && watched->isWidgetType()) {
            auto *target = static_cast<QWidget *>(watched);
            QWidget *list = m_institutionCompletionScrollListView;
            if (target->window() == window() && target != list && !list->isAncestorOf(target)
                && target != m_institutionNameField)
                list->hide();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TWCreateCourseView::keyPressEvent(QKeyEvent *event)
{
    // Escape meant for an open calendar closes it and goes no further: the window would take it as Cancel.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && closeCalendars()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TWCreateCourseView::closeCalendars()
{
    bool closed = false;
    for (QCalendarWidget *calendar : { m_startDatePicker, m_endDatePicker }) {
        if (!calendar->isVisible())
            continue;
        // The keys go back to the calendar's field, not on to the next field, when they were in the calendar.
        QLineEdit *field = calendar == m_startDatePicker ? static_cast<QLineEdit *>(m_startDateField)
                                                         : static_cast<QLineEdit *>(m_endDateField);
        const bool hadKeys = calendar->isAncestorOf(QApplication::focusWidget());
        if (calendar == m_startDatePicker) {
            showStartCalendar(false);
            showAppropriateViewsToDisplayDatePicker();
        } else {
            showEndCalendar(false);
        }
        if (hadKeys)
            field->setFocus(Qt::OtherFocusReason);
        closed = true;
    }
    return closed;
}

void TWCreateCourseView::endEditing()
{
    QWidget *focused = window() ? window()->focusWidget() : nullptr;
    if (focused && isAncestorOf(focused))
        focused->clearFocus();
}

void TWCreateCourseView::scrollListRowClicked(const QVariantMap &userInfo)
{
    if (userInfo.isEmpty())
        return;
    m_institutionNameField->setText(userInfo.value(latin1(kScrollListInstitutionNameKey)).toString());
    m_institutionNameField->clearFocus();
    m_institutionCompletionScrollListView->hide();
    updateCreateButton();
}

void TWCreateCourseView::create()
{
    if (!validateDateFields())
        return;
    endEditing();
    NotificationCenter::defaultCenter().post(latin1(kCreateCourseCreateWasPressedNotification), this);
}

void TWCreateCourseView::cancel()
{
    NotificationCenter::defaultCenter().post(latin1(kCreateCourseCancelWasPressedNotification), this);
}

void TWCreateCourseView::findCourseLink()
{
    NotificationCenter::defaultCenter().post(latin1(kCreateCourseFindCourseLinkNotification), this);
}

void TWCreateCourseView::controlsShouldBeEnabled(bool flag)
{
    m_createButton->setEnabled(flag);
    m_cancelButton->setEnabled(flag);
    for (int day = 0; day < 7; ++day) {
        m_weekdayLabels[size_t(day)]->setEnabled(flag);
        m_meetingTimeButtons[size_t(day)]->setEnabled(flag);
        m_meetingTimePickers[size_t(day)]->setEnabled(flag);
    }
    m_institutionNameField->setEnabled(flag);
    m_courseNameField->setEnabled(flag);
    m_startDatePicker->setEnabled(flag);
    m_endDatePicker->setEnabled(flag);
    m_courseIdField->setEnabled(flag);
    m_termField->setEnabled(flag);
    if (m_tabControls)
        for (QAbstractButton *tab : m_tabControls->buttons())
            tab->setEnabled(flag);
    m_startDateField->setEnabledAndColor(flag);
    m_endDateField->setEnabledAndColor(flag);
    m_cannotFindYourInstitutionLabel->setEnabledAndColor(flag);
    baseFrequencyControlsShouldBeEnabled(flag);
}

// Dates.

void TWCreateCourseView::setStartPickerDate(const QDateTime &date)
{
    m_startPickerDate = date;
    const QSignalBlocker blocker(m_startDatePicker);
    m_startDatePicker->setSelectedDate(date.date());
}

void TWCreateCourseView::setEndPickerDate(const QDateTime &date)
{
    m_endPickerDate = date;
    const QSignalBlocker blocker(m_endDatePicker);
    m_endDatePicker->setSelectedDate(date.date());
}

void TWCreateCourseView::showStartCalendar(bool shown)
{
    if (shown) {
        // The calendar offers the days a start may take, and an edited course's own earlier start.
        m_startDatePicker->setDateRange(earliestStartDate(), m_pickerMaxDate.date());
        const QSignalBlocker blocker(m_startDatePicker);
        m_startDatePicker->setSelectedDate(m_startPickerDate.date());
        m_startDatePicker->raise();
    }
    m_startDatePicker->setVisible(shown);
}

void TWCreateCourseView::showEndCalendar(bool shown)
{
    if (shown) {
        m_endDatePicker->setDateRange(m_endPickerMinDate.date(), m_pickerMaxDate.date());
        const QSignalBlocker blocker(m_endDatePicker);
        m_endDatePicker->setSelectedDate(m_endPickerDate.date());
        m_endDatePicker->raise();
    }
    m_endDatePicker->setVisible(shown);
}

void TWCreateCourseView::hideAppropriateViewsToDisplayStartDatePicker()
{
    m_meetingTimeButtons[0]->hide();
    m_weekdayLabels[0]->hide();
    m_meetingTimePickers[0]->hide();
}

void TWCreateCourseView::showAppropriateViewsToDisplayDatePicker()
{
    m_meetingTimeButtons[0]->show();
    m_weekdayLabels[0]->show();
    m_meetingTimePickers[0]->setVisible(m_meetingTimeButtons[0]->isChecked());
}

void TWCreateCourseView::clickableTextFieldClicked(QObject *sender)
{
    if (sender == m_startDateField) {
        hideAppropriateViewsToDisplayStartDatePicker();
        if (!m_startPickerDate.isValid() || m_startDateField->text().isEmpty()) {
            setDateForCalendar(m_startDatePicker, today(), true);
            if (m_model)
                m_model->setStartDate(today().date());
        }
        showStartCalendar(true);
    } else if (sender == m_endDateField) {
        if (!m_endPickerDate.isValid() || m_endDateField->text().isEmpty()) {
            const QDateTime end
                = TWDate::calculateDaysFromDate(kCourseFormDefaultCourseLengthDays, m_startPickerDate);
            setDateForCalendar(m_endDatePicker, end, true);
            if (m_model)
                m_model->setEndDate(end.date());
        }
        showEndCalendar(true);
    }
}

void TWCreateCourseView::datePicked(QCalendarWidget *calendar, const QDate &date)
{
    const QDateTime previous = calendar == m_startDatePicker ? m_startPickerDate : m_endPickerDate;
    const QDateTime picked(date, previous.isValid() ? previous.time() : QTime(0, 0));
    // A time the day skips (summer time's gap) stands for the day's start.
    setDateForCalendar(calendar, picked.isValid() ? picked : date.startOfDay(), false);
}

void TWCreateCourseView::setDateForCalendar(QCalendarWidget *calendar, const QDateTime &date, bool init)
{
    if (calendar == m_startDatePicker) {
        setStartPickerDate(date);
        writeDate(m_startDateField, date);
        if (m_model)
            m_model->setStartDate(date.date());
        const QDateTime end = fieldDate(m_endDateField);
        if (end.isValid() && date > end) {
            m_endPickerMinDate = date;
            m_pickerMaxDate = TWDate::calculateOneYearFromDate(today());
            setEndPickerDate(date);
            writeDate(m_endDateField, date);
            if (m_model)
                m_model->setEndDate(date.date());
        }
        if (!init) {
            showAppropriateViewsToDisplayDatePicker();
            showStartCalendar(false);
        }
    } else if (calendar == m_endDatePicker) {
        setEndPickerDate(date);
        writeDate(m_endDateField, date);
        if (m_model)
            m_model->setEndDate(date.date());
        showEndCalendar(false);
    }
}

void TWCreateCourseView::setEndDatePickerMinValue()
{
    m_endPickerMinDate = m_startPickerDate;
    if (!fieldDate(m_endDateField).isValid()) {
        m_endDateField->clear();
        if (m_model)
            m_model->setEndDate(QDate());
    }
}

bool TWCreateCourseView::validateDateFields()
{
    return checkDateFields(true);
}

bool TWCreateCourseView::checkDateFields(bool askAboutEnd)
{
    if (!startDateFieldIsValid())
        return false;
    const QDateTime start = fieldDate(m_startDateField);
    if (start.isValid()) {
        setStartPickerDate(start);
        if (m_model)
            m_model->setStartDate(start.date());
    } else if (m_model) {
        m_model->setStartDate(QDate());
    }
    if (m_startDatePicker->isVisible()) {
        showStartCalendar(false);
        showAppropriateViewsToDisplayDatePicker();
    }

    // Left, the start says nothing of the end aloud: its reason shows beside it, and the Save asks.
    const bool quietBefore = m_quietDateChecks;
    if (!askAboutEnd)
        m_quietDateChecks = true;
    const bool endValid = endDateFieldIsValid();
    m_quietDateChecks = quietBefore;
    if (!endValid)
        return false;
    const QDateTime end = fieldDate(m_endDateField);
    if (end.isValid()) {
        setEndPickerDate(end);
        writeDate(m_endDateField, end);
        if (m_model)
            m_model->setEndDate(end.date());
    } else if (m_model) {
        m_model->setEndDate(QDate());
    }
    if (m_endDatePicker->isVisible())
        showEndCalendar(false);
    return true;
}

bool TWCreateCourseView::startDateFieldIsValid()
{
    if (m_startDateField->text().isEmpty()) {
        if (m_model)
            m_model->setStartDate(QDate());
        return true;
    }
    // A refused text stays as typed, and nothing takes another date in its place: the calendar keeps the day
    // kept, and the end date stays as the instructor left it.
    if (const std::optional<QString> reason = dateRefusal(m_startDateField, Said::Aloud)) {
        if (m_model && m_model->startDate().isValid() && m_model->startDate() != m_startPickerDate.date())
            setStartPickerDate(m_model->startDate().startOfDay());
        refuseDate(m_startDateField, *reason);
        return false;
    }
    // The end is the instructor's to change: a start that overtakes it leaves it as typed, refused with its
    // reason beside it, for the Save to ask about. Not while the window goes (a focus leaving a window being
    // closed or destroyed): a reason shown then would be made on a window already half taken down.
    if (TWNumericFieldCheck *check = TWNumericFieldCheck::of(m_endDateField); check && !window()->isHidden())
        check->check();
    return true;
}

bool TWCreateCourseView::endDateFieldIsValid()
{
    if (m_endDateField->text().isEmpty()) {
        if (m_model)
            m_model->setEndDate(QDate());
        return true;
    }
    if (const std::optional<QString> reason = dateRefusal(m_endDateField, Said::Aloud)) {
        if (m_model && m_model->endDate().isValid() && m_model->endDate() != m_endPickerDate.date())
            setEndPickerDate(m_model->endDate().startOfDay());
        refuseDate(m_endDateField, *reason);
        return false;
    }
    return true;
}

// Meeting times.

void TWCreateCourseView::meetingTimeButtonToggled(int weekday)
{
    const bool checked = m_meetingTimeButtons[size_t(weekday)]->isChecked();
    // Monday's picker stays out of sight under an open start calendar.
    const bool rowShown = weekday != 0 || m_meetingTimeButtons[0]->isVisible();
    m_meetingTimePickers[size_t(weekday)]->setVisible(checked && rowShown);
}

void TWCreateCourseView::meetingTimeWasChanged(QDateTimeEdit *picker)
{
    setDateForHiddenTimePickers(picker->dateTime());
}

void TWCreateCourseView::setDateForHiddenTimePickers(const QDateTime &date)
{
    for (int day = 0; day < 7; ++day) {
        if (m_meetingTimeButtons[size_t(day)]->isChecked())
            continue;
        QDateTimeEdit *picker = m_meetingTimePickers[size_t(day)];
        const QSignalBlocker blocker(picker);
        picker->setDateTime(date);
    }
}

// Editing.

void TWCreateCourseView::initDataForCourseEditing()
{
    const JsonDictPtr course = m_model ? m_model->courseMap() : JsonDictPtr();
    m_createButton->setText(localized("Save"));
    m_createButton->setEnabled(true);
    if (!course) {
        setInitialBaseFrequencySettings();
        return;
    }
    m_institutionNameField->setText(course->value(latin1(COURSE_INSTITUTION_NAME_KEY)).toString());
    // A longer text than the form takes is the course's as it is: shown whole, never cut.
    for (auto [field, key] : { std::pair { m_courseNameField, COURSE_NAME_KEY },
             std::pair { m_courseIdField, COURSE_COURSE_ID_KEY },
             std::pair { m_termField, COURSE_TERM_KEY } }) {
        const QString text = course->value(latin1(key)).toString();
        field->setText(text);
    }

    // Whole seconds since 1970, read in 64 bits: dates from 2038 on do not fit in 32.
    const qint64 startSeconds = course->value(latin1(COURSE_START_DATE_KEY)).toInt64();
    if (startSeconds != 0) {
        setStartPickerDate(QDateTime::fromSecsSinceEpoch(startSeconds));
        m_loadedStartDate = m_startPickerDate.toLocalTime().date();
        writeDate(m_startDateField, m_startPickerDate);
        m_loadedStartText = m_startDateField->text();
        setEndDatePickerMinValue();
    } else {
        m_startDateField->clear();
    }
    const qint64 endSeconds = course->value(latin1(COURSE_END_DATE_KEY)).toInt64();
    if (endSeconds != 0) {
        setEndPickerDate(QDateTime::fromSecsSinceEpoch(endSeconds));
        m_loadedEndDate = m_endPickerDate.toLocalTime().date();
        writeDate(m_endDateField, m_endPickerDate);
        m_loadedEndText = m_endDateField->text();
    } else {
        m_endDateField->clear();
    }
    // The saves that skip the date checks read the model's dates: they must be the course's, not the
    // defaults of a new form.
    if (m_model) {
        m_model->setStartDate(fieldDate(m_startDateField).date());
        m_model->setEndDate(fieldDate(m_endDateField).date());
    }

    if (const JsonListPtr moments = course->value(latin1(COURSE_MEETING_TIMES_KEY)).toList()) {
        for (const JsonValue &moment : *moments) {
            if (!moment.isNumber())
                continue;
            const QDateTime time = QDateTime::fromSecsSinceEpoch(moment.toInt64());
            const int day = time.date().dayOfWeek() - 1;
            if (day < 0 || day > 6)
                continue;
            m_meetingTimeButtons[size_t(day)]->setChecked(true);
            QDateTimeEdit *picker = m_meetingTimePickers[size_t(day)];
            const QSignalBlocker blocker(picker);
            picker->setDateTime(time);
            picker->setVisible(true);
        }
    }
    updateToolbarToolTips();
    setInitialBaseFrequencySettings();
}

void TWCreateCourseView::initViewsForCourseEditing()
{
    makeToolbar();
    m_descriptionLabel1->hide();
    m_descriptionLabel2->hide();
    // The introduction's rows go, and the rest of the form moves up into their place; Cancel and Create keep
    // their place at the bottom.
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child != m_cancelButton && child != m_createButton)
            child->move(child->x(), child->y() - kEditingIntroductionHeight);

    m_containerViewForPollingOptions = new QWidget();
    m_containerViewForPollingOptions->setGeometry(0, 0, kPollingOptionsWidth, kPollingOptionsHeight);
    m_containerViewForPollingOptions->setAttribute(Qt::WA_TranslucentBackground);
    auto *box = new TWCustomBox(m_containerViewForPollingOptions);
    box->setGeometry(kPollingOptionsBox);
    box->setColor(TWColor::keloPollingCourseOptionsBackground());
    auto *border = new QFrame(m_containerViewForPollingOptions);
    border->setGeometry(kPollingOptionsBox);
    border->setFrameShape(QFrame::Box);
    border->setLineWidth(1);
    QPalette borderColors = border->palette();
    borderColors.setColor(QPalette::WindowText, TWColor::keloPollingCourseOptionsBorderColor());
    border->setPalette(borderColors);

    m_tabControlsView = new QWidget(m_containerViewForPollingOptions);
    m_tabControlsView->setGeometry(kPollingOptionsTabs);
    m_tabControls = new QButtonGroup(m_tabControlsView);
    m_tabControls->setExclusive(true);
    const char *const titles[3] = { "Polling", "Scoring", "Toolbar" };
    const int segmentWidth = kPollingOptionsTabs.width() / 3;
    for (int tag = 0; tag < 3; ++tag) {
        auto *segment = new QPushButton(localized(titles[tag]), m_tabControlsView);
        segment->setCheckable(true);
        segment->setGeometry(tag * segmentWidth, 0, segmentWidth, kPollingOptionsTabs.height());
        segment->setFont(systemFont(11));
        m_tabControls->addButton(segment, tag);
    }
    m_tabControls->button(0)->setChecked(true);
    connect(m_tabControls, &QButtonGroup::idClicked, this, [this](int tag) { tabWasPressed(tag); });
    m_containerViewForPollingOptions->setVisible(true);
}

void TWCreateCourseView::makeToolbar()
{
    m_toolbar = new QToolBar();
    m_toolbar->setObjectName(QStringLiteral("toolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(kToolbarIconSize);
    m_toolbarItems = new QActionGroup(m_toolbar);
    m_toolbarItems->setExclusive(true);

    struct Item {
        const char *identifier;
        const char *label;
        const char *image;
        void (TWCreateCourseView::*action)();
    };
    const Item items[] = {
        { COURSE_DETAILS_TOOLBAR_ITEM_ID, COURSE_DETAILS_TOOLBAR_TITLE, "course_icon_mac",
            &TWCreateCourseView::toggleCourseDetails },
        { LMS_SYNC_TOOLBAR_ITEM_ID, "LMS Sync", "LMSSync", &TWCreateCourseView::toggleLmsSync },
        { CLICKERS_TOOLBAR_ITEM_ID, "Clickers", "movira_icon", &TWCreateCourseView::toggleClickersOptions },
        { KELO_POLLING_TOOLBAR_ITEM_ID, KELO_POLLING_TOOLBAR_TITLE, "KeloPolling",
            &TWCreateCourseView::togglePollingOptions },
        { KELO_QUIZZING_TOOLBAR_ITEM_ID, KELO_QUIZZING_TOOLBAR_TITLE, "KeloQuizzing",
            &TWCreateCourseView::toggleQuizzingOptions },
    };
    for (const Item &item : items) {
        QAction *action
            = m_toolbar->addAction(CourseImages::icon(item.image, kToolbarIconSize), localized(item.label));
        action->setObjectName(latin1(item.identifier));
        action->setData(latin1(item.identifier));
        action->setCheckable(true);
        action->setActionGroup(m_toolbarItems);
        const auto method = item.action;
        connect(action, &QAction::triggered, this, [this, method] { (this->*method)(); });
    }
    updateToolbarToolTips();
    m_toolbarItems->actions().first()->setChecked(true);
    // Every item is usable exactly while the form is not frozen.
    auto follow = [this] { m_toolbarItems->setEnabled(!m_model || m_model->isControlsEnabled()); };
    follow();
    if (m_model)
        connect(m_model, &TWCreateCourseViewModel::isControlsEnabledChanged, this, follow);
}

void TWCreateCourseView::updateToolbarToolTips()
{
    if (!m_toolbar)
        return;
    // The tooltips name the course; the window shows the toolbar once the course is loaded.
    const QString courseName = m_courseNameField->text();
    const QList<QAction *> items = m_toolbar->actions();
    const char *const tips[] = { COURSE_DETAILS_TOOLBAR_TOOLTIP, LMS_SYNC_TOOLBAR_TOOLTIP, nullptr,
        KELO_POLLING_TOOLBAR_TOOLTIP, KELO_QUIZZING_TOOLBAR_TOOLTIP };
    for (int i = 0; i < int(items.size()) && i < 5; ++i)
        items[i]->setToolTip(
            TWLabel::plainToolTip(tips[i] ? QStringLiteral("%1 %2").arg(localized(tips[i]), courseName)
                                          : localized("View Movira options %1").arg(courseName)));
}

void TWCreateCourseView::moveButtonsInto(QWidget *parent)
{
    if (!parent)
        return;
    for (QPushButton *button : { m_cancelButton, m_createButton }) {
        const QRect frame = button->geometry();
        button->setParent(parent);
        button->setGeometry(frame);
        button->show();
    }
}

void TWCreateCourseView::toggleCourseDetails()
{
    moveButtonsInto(this);
    NotificationCenter::defaultCenter().post(latin1(kCreateCourseToggleCourseDetailsNotification), this);
}

void TWCreateCourseView::toggleLmsSync()
{
    NotificationCenter::defaultCenter().post(latin1(kCreateCourseToggleLmsSyncNotification), this);
}

void TWCreateCourseView::toggleClickersOptions()
{
    NotificationCenter::defaultCenter().post(latin1(kCreateCourseToggleClickersOptionsNotification), this);
}

void TWCreateCourseView::togglePollingOptions()
{
    moveButtonsInto(m_containerViewForPollingOptions);
    NotificationCenter::defaultCenter().post(latin1(kCreateCourseTogglePollingOptionsNotification), this);
}

void TWCreateCourseView::toggleQuizzingOptions()
{
    NotificationCenter::defaultCenter().post(latin1(kToggleQuizzingTabNotification), this);
}

void TWCreateCourseView::selectPollingTab(int tag)
{
    if (m_tabControls && m_tabControls->button(tag))
        m_tabControls->button(tag)->setChecked(true);
    tabWasPressed(tag);
}

void TWCreateCourseView::tabWasPressed(int tag)
{
    if (!m_model || tag < 0 || tag > 2)
        return;
    m_model->setIsPollingSettingsViewHidden(tag != 0);
    m_model->setIsScoringViewHidden(tag != 1);
    m_model->setIsToolbarViewHidden(tag != 2);
}

// Base frequency.

void TWCreateCourseView::setInitialBaseFrequencySettings()
{
    if (!m_model)
        return;
    QString code1 = latin1(SUBFREQUENCY_CODE_A);
    QString code2 = latin1(SUBFREQUENCY_CODE_A);
    if (const JsonDictPtr course = m_model->courseMap()) {
        const JsonDictPtr settings = course->value(latin1(COURSE_SETTINGS_KEY)).toDictionary();
        if (settings && settings->contains(latin1(COURSE_SETTINGS_BASE_FREQUENCY_CODE_1_KEY)))
            code1 = settings->value(latin1(COURSE_SETTINGS_BASE_FREQUENCY_CODE_1_KEY)).toString();
        if (settings && settings->contains(latin1(COURSE_SETTINGS_BASE_FREQUENCY_CODE_2_KEY)))
            code2 = settings->value(latin1(COURSE_SETTINGS_BASE_FREQUENCY_CODE_2_KEY)).toString();
    }
    using Setter = void (TWCreateCourseViewModel::*)(qint64);
    const Setter group1[4] = { &TWCreateCourseViewModel::setSubfrequency1AButtonState,
        &TWCreateCourseViewModel::setSubfrequency1BButtonState,
        &TWCreateCourseViewModel::setSubfrequency1CButtonState,
        &TWCreateCourseViewModel::setSubfrequency1DButtonState };
    const Setter group2[4] = { &TWCreateCourseViewModel::setSubfrequency2AButtonState,
        &TWCreateCourseViewModel::setSubfrequency2BButtonState,
        &TWCreateCourseViewModel::setSubfrequency2CButtonState,
        &TWCreateCourseViewModel::setSubfrequency2DButtonState };
    const char *const letters[4]
        = { SUBFREQUENCY_CODE_A, SUBFREQUENCY_CODE_B, SUBFREQUENCY_CODE_C, SUBFREQUENCY_CODE_D };
    for (int letter = 0; letter < 4; ++letter) {
        if (code1 == latin1(letters[letter]))
            (m_model->*group1[letter])(1);
        if (code2 == latin1(letters[letter]))
            (m_model->*group2[letter])(1);
    }

    const bool sessionRunning = !m_model->isNotCurrentSession();
    if (!GatewayPort::current().isMoviraGatewayConnected() || sessionRunning) {
        baseFrequencyControlsShouldBeEnabled(false);
        m_model->setIsGatewayFirmwareContainerViewIsHidden(true);
    }
    if (sessionRunning)
        NotificationCenter::defaultCenter().post(latin1(kPollingSettingsControlsShouldBeEnabledNotification),
            this, { { latin1(kPollingSettingsEnabledKey), false } });
}

void TWCreateCourseView::baseFrequencyControlsShouldBeEnabled(bool flag)
{
    if (!m_model)
        return;
    m_model->setIsSubfrequency1AButtonEnabled(flag);
    m_model->setIsSubfrequency1BButtonEnabled(flag);
    m_model->setIsSubfrequency1CButtonEnabled(flag);
    m_model->setIsSubfrequency1DButtonEnabled(flag);
    m_model->setIsSubfrequency2AButtonEnabled(flag);
    m_model->setIsSubfrequency2BButtonEnabled(flag);
    m_model->setIsSubfrequency2CButtonEnabled(flag);
    m_model->setIsSubfrequency2DButtonEnabled(flag);
}

void TWCreateCourseView::gatewayConnectionChanged(bool connected)
{
    baseFrequencyControlsShouldBeEnabled(connected);
}
