/*
 * Makes an attachment from an identifier and an image URL, leaving the other fields at their
 * defaults.
 */
#include "records/VantryAttachment.h"

VantryAttachmentPtr VantryAttachment::attachmentWithID(
    const std::optional<VantryID> &identifier, const QString &imageURL)
{
    auto attachment = std::make_shared<VantryAttachment>();
    attachment->m_identifier = identifier;
    attachment->m_imageURL = imageURL;
    return attachment;
}
