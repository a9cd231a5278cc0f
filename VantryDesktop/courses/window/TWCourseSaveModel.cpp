/*
 * Sends a course to the service and sorts the reply into a saved record, an edit nobody confirmed,
 * an institution of another region, or a plain failure. m_isSaving stands from the request to its
 * reply and turns a second save away. saveDidEnd goes out before the record or an alert, because
 * the window ignores a close while it is frozen and unfreezes on that signal.
 */
#include "courses/window/TWCourseSaveModel.h"

#include "courses/CoursesLog.h"
#include "courses/window/CourseMap.h"
#include "widgets/TWWindowControllerBase.h"

#include "core/OutcomeUnknown.h"
#include "service/FacilitatorCredentialedRestApi.h"

#include "bundle/Localizer.h"
#include "dispatch/MainQueue.h"

#include <QTimer>

namespace {

QString localized(const char *text)
{
    return Localizer::localizedString(QString::fromUtf8(text));
}

} // namespace

TWCourseSaveModel::TWCourseSaveModel(std::shared_ptr<FacilitatorCredentialedRestApi> api, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
{
}

TWCourseSaveModel::~TWCourseSaveModel() = default;

void TWCourseSaveModel::save(const Save &save)
{
    // A call dropped here emits nothing, so create() asks isSaving() before it freezes the window.
    if (m_isSaving || !save.courseMap)
        return;
    if (!m_api) {
        qCWarning(lcKeloCourses, "No signed-in service to save the course with");
        emit saveDidEnd();
        TWWindowControllerBase::showErrorWithMessage(
            localized(save.isCourseEditing ? kFailedToEditCourseMessage : kFailedToCreateCourseMessage));
        return;
    }
    m_isSaving = true;
    // The handler keeps its own copy of the request: the caller's is a local that is gone when the
    // reply comes.
    m_api->createCourse(save.courseMap,
        MainQueue::bound(this, [this, save](const RestResult &result, const VantryError &error) {
            m_isSaving = false;
            emit saveDidEnd();
            if (OutcomeUnknown::isOutcomeUnknown(error) && save.isCourseEditing) {
                // Unknown only once the request layer sent it as often as it may: sent again from here, it
                // would go outside the order of the course's changes and never stop. The service may or may
                // not hold it: the instructor is told so, to save again.
                qCWarning(lcKeloCourses, "The course's edit was not confirmed by the service");
                logCourseHttpError(error, __LINE__, "createCourse", save.courseId);
                TWWindowControllerBase::showErrorWithMessage(localized(kCourseEditNotConfirmedMessage));
                return;
            }
            // A record counts only when no error came with it, and a reply without a dictionary is
            // a failure even without an error. A new course whose outcome is unknown also passes
            // through here and ends in the create message.
            const JsonDictPtr record = error ? nullptr : result.dictionary();
            if (record) {
                if (save.convertToSeconds)
                    CourseMap::convertToSeconds(record);
                emit didSave(record);
                return;
            }
            if (error && error.code() == kInstitutionRegionStatus) {
                TWWindowControllerBase::showErrorWithTitle(localized(kCourseInstitutionCannotBeSelectedTitle),
                    localized(kInstitutionRegionMessageFormat).arg(save.supportEmailAddress));
                return;
            }
            qCWarning(lcKeloCourses, "The course was not saved: %s",
                error ? qPrintable(error.localizedDescription()) : "the reply held no course");
            logCourseHttpError(error, __LINE__, "createCourse", save.courseId);
            TWWindowControllerBase::showErrorWithMessage(
                localized(save.isCourseEditing ? kFailedToEditCourseMessage : kFailedToCreateCourseMessage));
        }));
}
