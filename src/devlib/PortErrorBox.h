#pragma once

class QObject;
class QString;
class TConnection;

// Shows the port error a link tells of (TConnection::PortUnavailable) as the programs show it:
// the program's task-bar button flashes once and the error box, over no window, gives the
// link's text. The connection lives as long as the receiver (a window of the program).
void ShowPortErrorBoxes(TConnection& link, QObject* receiver);

// Shows one port error text the same way, for a document that passes its links' news on.
void ShowPortErrorBox(const QString& text);
