#pragma once
// The profile editor's state: the edited values, the institution search's last answer and the institution
// that counts as chosen, the lens and Save switches. It sends the search and the profile update, and tells
// the editor how the update went by notification ("profileEditUpdated", "profileUpdateError").

#include "core/JsonValue.h"

#include <QObject>
#include <QString>
#include <QStringList>

class TWDependencyResolver;

inline constexpr char kProfileEditUpdatedNotification[] = "profileEditUpdated";
inline constexpr char kProfileUpdateErrorNotification[] = "profileUpdateError";
// The failure's user information: the error code, and the error's own user information (the fields the
// service refused, each with its message).
inline constexpr char kProfileUpdateErrorCodeKey[] = "code";
inline constexpr char kProfileUpdateErrorUserInfoKey[] = "userInfo";
inline constexpr char kInstitutionCannotBeSelectedTitle[] = "Institution cannot be selected";

class TWSProfileEditModel : public QObject {
    Q_OBJECT
public:
    // The instructor's current values; a null remote ID is stored as "".
    TWSProfileEditModel(TWDependencyResolver &resolver, const QString &institutionName,
        const QString &institutionId, const QString &firstName, const QString &lastName, const QString &email,
        const QString &remoteId, QObject *parent = nullptr);

    // The last accepted search reply's entries ("name", "id").
    JsonListPtr institutionSearchList() const { return m_institutionSearchList; }
    void setInstitutionSearchList(const JsonListPtr &list);
    // Their names in order, entries without one skipped.
    QStringList institutionSearchNameList() const;

    QString institutionName() const { return m_institutionName; }
    void setInstitutionName(const QString &name) { m_institutionName = name; }
    QString institutionId() const { return m_institutionId; }
    void setInstitutionId(const QString &id) { m_institutionId = id; }
    QString firstName() const { return m_firstName; }
    void setFirstName(const QString &text) { m_firstName = text; }
    QString lastName() const { return m_lastName; }
    void setLastName(const QString &text) { m_lastName = text; }
    QString email() const { return m_email; }
    void setEmail(const QString &text) { m_email = text; }
    QString remoteId() const { return m_remoteId; }
    void setRemoteId(const QString &text) { m_remoteId = text; }

    bool isInstitutionValid() const { return m_isInstitutionValid; }
    // Also shows the lens when valid and hides it when not.
    void setIsInstitutionValid(bool valid);
    bool isSearchLensImageHidden() const { return m_isSearchLensImageHidden; }
    QString institutionNameInField() const { return m_institutionNameInField; }
    // Also takes the id of the last listed institution of exactly that name; without one the id stays.
    void setInstitutionNameInField(const QString &text);
    bool isSaveButtonEnabled() const { return m_isSaveButtonEnabled; }
    void setIsSaveButtonEnabled(bool enabled);

    // The institution text, the names and the e-mail are each there and not empty (the remote ID may be).
    bool validateFields() const;
    // Searches for text; the reply is dropped unless institutionNameInField still reads text.
    void institutionSearch(const QString &text);
    // Sends the edited values to the service.
    void updateProfile();

signals:
    void stateChanged();
    // A search reply was taken (the list of names may be empty).
    void institutionSearchListChanged();

private:
    TWDependencyResolver &m_resolver;
    JsonListPtr m_institutionSearchList = JsonList::create();
    QString m_institutionName;
    QString m_institutionId;
    QString m_firstName;
    QString m_lastName;
    QString m_email;
    QString m_remoteId;
    bool m_isInstitutionValid = false;
    bool m_isSearchLensImageHidden = false;
    QString m_institutionNameInField;
    bool m_isSaveButtonEnabled = false;
};
