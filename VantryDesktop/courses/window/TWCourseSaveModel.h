#pragma once
// Saves a course map over the credentialed API facade its window hands it, one save at a time, and shows a
// failure where the user asked for the save: the institution alert for a course whose institution lies in
// another region, else the edit or create message after a telemetry event. Success hands the saved record on.

#include "core/JsonValue.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class FacilitatorCredentialedRestApi;

// Texts of the save's failures.
inline constexpr char kCourseInstitutionCannotBeSelectedTitle[] = "Institution cannot be selected";
inline constexpr char kInstitutionRegionMessageFormat[]
    = "The selected institution must be in the same region as your existing course institution. Contact %1 "
      "for assistance.";
inline constexpr char kFailedToEditCourseMessage[]
    = "We failed to edit the course. Please check your network connection and try again.";
// The service never answered the edit, however often it was sent: it may be stored or not.
inline constexpr char kCourseEditNotConfirmedMessage[]
    = "The service did not confirm the course's changes: they may or may not have been saved. Please check "
      "your network connection and save them again.";
inline constexpr char kFailedToCreateCourseMessage[]
    = "We failed to create a course. Please check your network connection and try again.";
// The service's status for an institution in another region than the course's.
inline constexpr int64_t kInstitutionRegionStatus = 422;

class TWCourseSaveModel : public QObject {
    Q_OBJECT
public:
    explicit TWCourseSaveModel(
        std::shared_ptr<FacilitatorCredentialedRestApi> api, QObject *parent = nullptr);
    ~TWCourseSaveModel() override;

    struct Save {
        JsonDictPtr courseMap;
        // Chooses the failure message.
        bool isCourseEditing = false;
        // The record reaches its observers in seconds.
        bool convertToSeconds = false;
        // For telemetry: the edited course's id, or "missing".
        QString courseId;
        // Where the institution alert tells the user to write.
        QString supportEmailAddress;
    };
    // Sends the map; saveDidEnd follows in every case (first), then didSave with the record on success.
    void save(const Save &save);
    bool isSaving() const { return m_isSaving; }

Q_SIGNALS:
    void saveDidEnd();
    void didSave(const JsonDictPtr &record);

private:
    std::shared_ptr<FacilitatorCredentialedRestApi> m_api;
    bool m_isSaving = false;
};
