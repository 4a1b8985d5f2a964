/*
 * Connects a link's port-unavailable signal to the shared error prompt. The prompt gets no window
 * to flash or to place the box over.
 */
#include "PortErrorBox.h"

#include "Prompts.h"
#include "untConnection.h"

void ShowPortErrorBoxes(TConnection& link, QObject* receiver)
{
    QObject::connect(&link, &TConnection::PortUnavailable, receiver, &ShowPortErrorBox);
}

void ShowPortErrorBox(const QString& text)
{
    Prompts::instance().alertError(nullptr, nullptr, text);
}
