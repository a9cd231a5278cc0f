/*
 * Gives each default-constructed session its own random identifier.
 */
#include "records/VantrySession.h"

VantrySession::VantrySession()
    : m_identifier(VantryID::randomVantryID())
{
}
