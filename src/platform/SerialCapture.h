#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class SerialPort;

// The framing of the capture: watches received bytes for a start marker and a finish marker and
// gives the bytes in between (markers excluded). A start marker inside a message is part of the
// message, a received byte 0 is kept as a blank, and of a long message only the last MaxLength
// bytes are kept.
class CaptureFramer
{
public:
    static constexpr int MaxLength = 999;

    void setMarkers(char start, char finish)
    {
        m_start = start;
        m_finish = finish;
    }
    char startMarker() const { return m_start; }
    char finishMarker() const { return m_finish; }

    // Forgets a half-received message.
    void reset();
    // Takes received bytes; returns the messages they complete, in order.
    QList<QByteArray> feed(const QByteArray& bytes);

private:
    char m_start = '\x02';
    char m_finish = '\x05';
    bool m_inMessage = false;
    QByteArray m_buffer;
};

// The capture component over a port: while active it frames what the port receives and delivers
// every message as one posted event on the thread of the capture (the interface thread), through
// the signal message(). The text is the message's bytes read as code page 1251.
class SerialCapture : public QObject
{
    Q_OBJECT

public:
    explicit SerialCapture(SerialPort* port, QObject* parent = nullptr);
    ~SerialCapture() override;

    SerialPort* port() const { return m_port; }

    void setStartMarker(char c) { m_framer.setMarkers(c, m_framer.finishMarker()); }
    void setFinishMarker(char c) { m_framer.setMarkers(m_framer.startMarker(), c); }

    bool isActive() const { return m_active; }
    // An inactive capture drops what arrives.
    void setActive(bool active);
    // Forgets a half-received message and every message not yet delivered.
    void reset();

signals:
    void message(const QString& text);

protected:
    bool event(QEvent* e) override;

private:
    void onReadyRead();

    QPointer<SerialPort> m_port;
    CaptureFramer m_framer;
    bool m_active = false;
};
