/*
 * Holds what is known of one picture: its URL, its bytes, or both. The fields are independent, and
 * nothing here loads the bytes from the URL or checks one against the other.
 */
#pragma once
// An attachment of a question (a picture), with no reader or writer.

#include "core/VantryID.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class VantryAttachment;
using VantryAttachmentPtr = std::shared_ptr<VantryAttachment>;

class VantryAttachment {
public:
    // Every field unset.
    VantryAttachment() = default;
    static VantryAttachmentPtr attachmentWithID(
        const std::optional<VantryID> &identifier, const QString &imageURL);

    std::optional<VantryID> identifier() const { return m_identifier; }
    void setIdentifier(const std::optional<VantryID> &identifier) { m_identifier = identifier; }
    QString contentType() const { return m_contentType; }
    void setContentType(const QString &contentType) { m_contentType = contentType; }
    // Nothing sets it.
    uint64_t contentLength() const { return m_contentLength; }
    // Returning by value is cheap, because QByteArray shares its buffer until one of the copies is
    // modified.
    QByteArray data() const { return m_data; }
    // Replaces the bytes only; contentType and imageURL keep the values they had.
    void setData(const QByteArray &data) { m_data = data; }
    QString questionId() const { return m_questionId; }
    void setQuestionId(const QString &questionId) { m_questionId = questionId; }
    QString imageURL() const { return m_imageURL; }
    void setImageURL(const QString &imageURL) { m_imageURL = imageURL; }

private:
    std::optional<VantryID> m_identifier;
    QString m_contentType;
    uint64_t m_contentLength = 0;
    QByteArray m_data;
    // Kept as text, unlike the attachment's own identifier, so an unset question id is a null
    // QString and not an empty optional.
    QString m_questionId;
    QString m_imageURL;
};
