/*
 * Builds a fresh alert model with placeholder texts and asks a program-wide provider for the
 * instructor address once, at construction, so the provider must be set before the model is made.
 */
#include "widgets/TWAlertViewModel.h"

namespace {

TWAlertViewModel::InstructorWebAppUrlProvider &provider()
{
    static TWAlertViewModel::InstructorWebAppUrlProvider current;
    return current;
}

} // namespace

// The parameter hides the function of the same name, hence the leading :: in the body.
void TWAlertViewModel::setInstructorWebAppUrlProvider(InstructorWebAppUrlProvider provider)
{
    ::provider() = std::move(provider);
}

TWAlertViewModel::TWAlertViewModel()
    : m_titleString(QStringLiteral("Title"))
    , m_messageString(QStringLiteral("Message"))
    , m_alternateButtonTitle(QStringLiteral("Alternate"))
    , m_defaultButtonTitle(QStringLiteral("Default"))
    , m_hyperlinkString(QStringLiteral(""))
    , m_messageAfterHyperlinkString(QStringLiteral(""))
    , m_windowNibName(QStringLiteral(""))
    , m_instructorWebAppUrl(provider() ? provider()() : QString())
    , m_hyperlinkUrl(QStringLiteral(""))
{
}
