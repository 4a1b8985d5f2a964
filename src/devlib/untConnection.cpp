#include "untConnection.h"

#include "CodePage.h"
#include "NumberText.h"
#include "SerialCapture.h"
#include "SerialPort.h"
#include "untProcessCtrl.h"

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

const char kFrameStart = '\x01';
const char kFrameEnd = '\x05';
const QChar kAnswerStart(0x02);
const int kEchoLength = 14;
// How often a wait looks at the cancel flag besides each time the event loop goes idle.
const int kCancelPollMs = 10;

bool isSet(const bool* flag)
{
    return flag && *flag;
}

bool isUpperHex(const QString& text)
{
    for (QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    return true;
}

QString noAnswerText()
{
    return QStringLiteral("Прибор не отвечает");
}
QString integrityText()
{
    return QStringLiteral("Нарушение целостности данных при передаче");
}
QString transferText()
{
    return QStringLiteral("Ошибка передачи данных");
}

} // namespace

TConnection::TConnection(SerialCapture* capture, int attempts, PortErrorPolicy policy,
                         TProcessCtrl* processCtrl)
    : Port(capture ? capture->port() : nullptr), Capture(capture), Attempts(attempts),
      m_policy(policy), m_processCtrl(processCtrl), m_alive(std::make_shared<bool>(true))
{
    if (capture) {
        capture->setStartMarker('\x02');
        capture->setFinishMarker('\x05');
        m_captureConnection = QObject::connect(
            capture, &SerialCapture::message, capture,
            [this, capture](const QString& text) { OnCaptureMessage(capture, text); });
    }
}

TConnection::~TConnection()
{
    QObject::disconnect(m_captureConnection);
    *m_alive = false;
    if (m_loop)
        m_loop->quit();
    Close();
}

SerialPort* TConnection::GetPort() const
{
    return Port;
}

QString TConnection::Checksum(const QString& hex)
{
    int sum = 0;
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        const std::optional<qint32> pair =
            NumberText::toInt32(QStringLiteral("0x") + hex.mid(i, 2));
        if (!pair)
            return QStringLiteral("00");
        sum = (sum + *pair) % 256;
    }
    return NumberText::toHex(quint64(sum), 2);
}

void TConnection::PortError()
{
    TProcessCtrl* ctrl = nullptr;
    if (m_policy == PortErrorPolicy::ByRunMode)
        ctrl = m_processCtrl.data();
    if (!TProcessCtrl::IsBatchRun(ctrl)) {
        const QString name = Port ? Port->deviceName() : QString();
        // A port held by another program is there: the user is to end that program, not look
        // for the port.
        emit PortUnavailable(QStringLiteral("Порт ") + name +
                             (Port && Port->busy() ? QStringLiteral(" занят другой программой")
                                                   : QStringLiteral(" недоступен")));
    }
    TProcessCtrl::SetExitCode(ctrl, 8);
}

bool TConnection::Open()
{
    if (IsOpen)
        return true;
    if (!Port || !Capture || !Port->open()) {
        PortError();
        return false;
    }
    if (!Port->purge()) {
        Port->close();
        PortError();
        return false;
    }
    Capture->reset();
    Capture->setActive(true);
    IsOpen = true;
    return true;
}

bool TConnection::Close()
{
    if (!IsOpen)
        return true;
    if (Capture) {
        Capture->reset();
        Capture->setActive(false);
    }
    if (Port) {
        Port->purge();
        if (!Port->close()) {
            PortError();
            return false;
        }
    }
    IsOpen = false;
    return true;
}

bool TConnection::SendRequest(const QString& line, const bool* cancel)
{
    // A second request from inside this one's wait would take over its echo and its answer.
    if (m_busy) {
        LastError = transferText();
        return false;
    }
    const std::shared_ptr<bool> alive = m_alive;
    m_busy = true;
    Echo = line.left(kEchoLength);
    ReplyOk = false;
    const QString framed = line + Checksum(line);
    const QByteArray frame = kFrameStart + CodePage::encode(framed) + kFrameEnd;

    // Whatever arrived before this request (a late answer to an earlier one with the same first
    // 14 characters) must not be taken as its answer.
    if (Capture)
        Capture->reset();
    if (Port)
        Port->purge();
    m_exiting = false;

    for (int attempt = 1; attempt <= Attempts && !ReplyOk && !isSet(cancel) && !m_exiting;
         ++attempt) {
        Waiting = true;
        if (!Port || !Port->write(frame)) {
            Waiting = false;
            m_busy = false;
            LastError = transferText();
            return false;
        }
        if (TraceLines) {
            TraceLines->Add(QStringLiteral("<- TX\t ") + framed);
            if (!*alive)
                return false;
        }
        WaitReply(AnswerTime, cancel);
        if (!*alive)
            return false;
    }
    m_busy = false;
    if (isSet(cancel))
        return true;
    if (Waiting) {
        Waiting = false;
        LastError = noAnswerText();
        return false;
    }
    if (!ReplyOk) {
        LastError = integrityText();
        return false;
    }
    return true;
}

void TConnection::WaitReply(int ms, const bool* cancel)
{
    if (!Waiting || isSet(cancel) || ms <= 0)
        return;
    const std::shared_ptr<bool> alive = m_alive;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    timeout.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The cancel flag is a plain bool: look at it whenever the loop has handled its events
    // and, in case the dispatcher stays busy, every few milliseconds.
    QTimer poll;
    const auto checkCancel = [&loop, cancel] {
        if (isSet(cancel))
            loop.quit();
    };
    QObject::connect(&poll, &QTimer::timeout, &loop, checkCancel);
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance())
        QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, &loop, checkCancel);

    QEventLoop* outer = m_loop;
    m_loop = &loop;
    const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    timeout.start(ms);
    if (cancel)
        poll.start(kCancelPollMs);
    // A timer may fire a little early; the wait lasts its full time unless something ends it.
    while (Waiting && !isSet(cancel) && !deadline.hasExpired()) {
        // Once the application has been told to exit, every local loop returns at once: waiting
        // on would spin the processor and handle no events until the time-out.
        if (loop.exec() < 0) {
            m_exiting = true;
            break;
        }
        if (!*alive)
            return;
        if (!timeout.isActive() && !deadline.hasExpired())
            timeout.start(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    m_loop = outer;
}

void TConnection::OnCaptureMessage(SerialCapture* /*capture*/, const QString& message)
{
    Waiting = false;
    if (m_loop)
        m_loop->quit();
    if (TraceLines) {
        const std::shared_ptr<bool> alive = m_alive;
        TraceLines->Add(QStringLiteral("-> RX\t ") + message);
        if (!*alive)
            return;
    }
    // Only what follows the last start marker counts.
    QString text = message;
    const qsizetype start = text.lastIndexOf(kAnswerStart);
    if (start >= 0)
        text.remove(0, start + 1);
    if (!isUpperHex(text))
        return;
    if (text.left(kEchoLength) != Echo)
        return;
    text.chop(2);
    Reply = text;
    ReplyOk = true;
}
