/*
 * Turns bytes from a serial port into text messages delivered on the capture's own thread.
 * onReadyRead drains the port and, while active, passes the bytes to the framer, posting one
 * MessageEvent for each completed message. event() emits message() only if the capture is still
 * active when the event arrives. reset() clears both the half-built message and the events still
 * queued.
 */
#include "SerialCapture.h"

#include "CodePage.h"
#include "SerialPort.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

class MessageEvent : public QEvent
{
public:
    explicit MessageEvent(const QByteArray& bytes) : QEvent(type()), text(CodePage::decode(bytes))
    {
    }
    static QEvent::Type type()
    {
        // Registered once, so that every MessageEvent shares one type that reset() can remove and
        // event() can recognise.
        static const QEvent::Type t = static_cast<QEvent::Type>(QEvent::registerEventType());
        return t;
    }
    QString text;
};

} // namespace

void CaptureFramer::reset()
{
    m_inMessage = false;
    m_buffer.clear();
}

QList<QByteArray> CaptureFramer::feed(const QByteArray& bytes)
{
    QList<QByteArray> done;
    // With the default markers, "x\x02ab\x05" gives "ab": bytes before a start are dropped, a new
    // start clears the buffer, and inside a message only the finish marker is special.
    for (char c : bytes) {
        if (!m_inMessage) {
            if (c == m_start) {
                m_inMessage = true;
                m_buffer.clear();
            }
            continue;
        }
        if (c == m_finish) {
            done << m_buffer;
            m_buffer.clear();
            m_inMessage = false;
            continue;
        }
        m_buffer.append(c == '\0' ? ' ' : c);
        // Trims from the front: the 1000th byte drops the first, keeping the last 999.
        if (m_buffer.size() > MaxLength)
            m_buffer.remove(0, m_buffer.size() - MaxLength);
    }
    return done;
}

SerialCapture::SerialCapture(SerialPort* port, QObject* parent) : QObject(parent), m_port(port)
{
    if (port)
        connect(port, &SerialPort::readyRead, this, &SerialCapture::onReadyRead);
}

SerialCapture::~SerialCapture() = default;

void SerialCapture::setActive(bool active)
{
    m_active = active;
}

void SerialCapture::reset()
{
    m_framer.reset();
    // Only this capture's message events are dropped; other posted events stay.
    QCoreApplication::removePostedEvents(this, MessageEvent::type());
}

void SerialCapture::onReadyRead()
{
    if (!m_port)
        return;
    // Read even while inactive, so the port is drained and those bytes are lost, not delivered
    // later.
    const QByteArray bytes = m_port->readAll();
    if (!m_active)
        return;
    const QList<QByteArray> messages = m_framer.feed(bytes);
    for (const QByteArray& m : messages)
        QCoreApplication::postEvent(this, new MessageEvent(m));
}

bool SerialCapture::event(QEvent* e)
{
    if (e->type() == MessageEvent::type()) {
        // Delivered only while active: a message posted before the capture was stopped is
        // no longer wanted.
        if (m_active)
            emit message(static_cast<MessageEvent*>(e)->text);
        return true;
    }
    return QObject::event(e);
}
