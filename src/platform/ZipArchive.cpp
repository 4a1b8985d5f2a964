// The archive: its opening, its passwords, the frame of an extraction and its bound. The
// unpacking on several threads is in ZipDirectUnpack.cpp, the archive library's pass in
// ZipLibraryUnpack.cpp, the packing in ZipPack.cpp.

#include "ZipArchive.h"

#include "ZipArchiveInternals.h"
#include "ZipDirectUnpack.h"

#include <QStringDecoder>

#include <limits>

using namespace zipinternal;

ZipArchive::ZipArchive() = default;
ZipArchive::~ZipArchive() = default;

// Keeps the text for errorString() and returns false, so every failing path can end with a single
// return fail(...).
bool ZipArchive::fail(const QString& text)
{
    m_error = text;
    return false;
}

// The entry name is decoded without its host (-1, guessed as for Unix); a null name shows as
// empty, and an empty method shows as "?".
QString ZipArchive::unsupportedMethod(const QString& archivePath, archive_entry* e,
                                      const QString& method)
{
    const char* rawName = archive_entry_pathname(e);
    return QStringLiteral("Архив \"%1\" не поддерживается: запись \"%2\" сжата методом \"%3\" "
                          "(читаются только записи без сжатия и со сжатием Deflate)")
        .arg(QDir::toNativeSeparators(archivePath),
             decodeEntryName(QByteArray(rawName ? rawName : "")),
             method.isEmpty() ? QStringLiteral("?") : method);
}

bool ZipArchive::reportProgress(int done, int total)
{
    if (!m_progress)
        return true;
    // The product is taken in 64 bits so that done*100 cannot overflow an int: 3 of 8 entries
    // gives 300/8 = 37. A total of zero counts as finished (100).
    const int percent = total > 0 ? int(qint64(done) * 100 / total) : 100;
    bool goOn;
    {
        CallerLocale locale;
        goOn = m_progress(percent);
    }
    // A false answer sets m_aborted, so aborted() tells the caller that the stop was asked for
    // rather than a failure.
    if (!goOn) {
        m_aborted = true;
        return false;
    }
    return true;
}

QString ZipArchive::decodeEntryName(const QByteArray& raw, int host)
{
    // ASCII bytes read the same in every encoding, so Latin-1 gives them unchanged.
    if (isAscii(raw))
        return QString::fromLatin1(raw);
    // Names made on MS-DOS or Windows are taken as the code page even when their bytes also happen
    // to be valid UTF-8.
    if (host == HostMsDos || host == HostWindowsNtfs || host == HostNtfs || host == HostVfat)
        return CodePage::decode(raw);
    // For any other host, UTF-8 is kept only when the whole name decodes without error; otherwise
    // it falls back to the code page.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(raw);
    if (!utf8.hasError())
        return text;
    return CodePage::decode(raw);
}

bool ZipArchive::open(const QString& archivePath)
{
    // Closing first means a failed open leaves no archive open. The fast path below adds to
    // m_declaredSize and relies on close() having zeroed it.
    close();
    m_error.clear();
    // A plain archive whose local headers all agree with its central directory is counted from
    // that directory; any other goes through the library, which checks and words what it finds.
    {
        QFile file(archivePath);
        const std::optional<DirectPlan> plan =
            file.open(QIODevice::ReadOnly) ? planDirect(file, -1) : std::nullopt;
        if (plan && localHeadersAgree(file.handle(), *plan)) {
            m_fileName = archivePath;
            m_entryCount = int(plan->entries.size());
            for (const DirectEntry& e : plan->entries)
                m_declaredSize += e.size;
            m_open = true;
            return true;
        }
    }
    // The library gives flagged names back in the thread's locale, so UTF-8 is pinned for the
    // whole reading pass.
    ThreadCodeset codeset(true);
    ArchiveReader r;
    if (!openReader(r.a, archivePath))
        return fail(openFailure(archivePath));
    int count = 0;
    qint64 declared = 0;
    archive_entry* e = nullptr;
    for (;;) {
        const int rc = archive_read_next_header(r.a, &e);
        if (rc == ARCHIVE_EOF)
            break;
        // Warnings are let through; only results below ARCHIVE_WARN (failures) count as damage.
        if (rc < ARCHIVE_WARN)
            return fail(QStringLiteral("Архив \"%1\" повреждён: %2")
                            .arg(QDir::toNativeSeparators(archivePath), archiveText(r.a)));
        const QString method = entryMethod(r.a);
        // A method outside stored and deflated refuses the archive at open, before any of its
        // entry data is decoded.
        if (!isAcceptedMethod(method))
            return fail(unsupportedMethod(archivePath, e, method));
        ++count;
        // The sum saturates at the qint64 maximum instead of wrapping, so a huge declared size
        // still exceeds any bound that extractAll() checks.
        if (archive_entry_size_is_set(e) && archive_entry_size(e) > 0)
            declared = declared > std::numeric_limits<qint64>::max() - archive_entry_size(e)
                           ? std::numeric_limits<qint64>::max()
                           : declared + archive_entry_size(e);
    }
    m_fileName = archivePath;
    m_entryCount = count;
    m_declaredSize = declared;
    m_open = true;
    return true;
}

// The base folder, password, handlers and last error text are kept.
void ZipArchive::close()
{
    m_open = false;
    m_fileName.clear();
    m_entryCount = 0;
    m_declaredSize = 0;
}

const char* ZipArchive::passphraseCallback(archive*, void* self)
{
    // self is the ZipArchive registered with the callback; the string returned must stay valid
    // after the call, which is why it is held in m_offered.
    return static_cast<ZipArchive*>(self)->nextPassphrase();
}

const char* ZipArchive::nextPassphrase()
{
    // Forms still waiting from the last answer come first: code page 1251, then UTF-8. Only when
    // none are left is the user asked again.
    if (!m_pendingForms.isEmpty()) {
        m_offered = m_pendingForms.takeFirst();
        return m_offered.constData();
    }
    if (m_aborted || m_exhausted)
        return nullptr;
    // Without a handler, or once m_passwordRetries questions have been asked in this extraction,
    // nullptr tells the reader that no passphrase is left.
    if (!m_needPassword || m_asked >= m_passwordRetries) {
        m_exhausted = true;
        return nullptr;
    }
    ++m_asked;
    QString answer;
    bool given;
    {
        CallerLocale locale;
        given = m_needPassword(&answer);
    }
    if (!given) {
        m_aborted = true;
        return nullptr;
    }
    // The answer becomes the archive's password even before it has been proven. m_keyConfirmed
    // drops because nothing has yet been read with it.
    m_password = answer;
    m_keyConfirmed = false;
    m_pendingForms = unrejectedForms(answer);
    // The recursion is bounded because each round raises m_asked.
    if (m_pendingForms.isEmpty()) // the same wrong password again: ask once more
        return nextPassphrase();
    m_offered = m_pendingForms.takeFirst();
    return m_offered.constData();
}

QList<QByteArray> ZipArchive::unrejectedForms(const QString& password) const
{
    QList<QByteArray> forms;
    for (const QByteArray& form : passwordForms(password))
        if (!m_rejectedForms.contains(form))
            forms << form;
    return forms;
}

bool ZipArchive::extractAll()
{
    // All per-extraction password state is reset here. m_asked and m_rejectedForms are then kept
    // across the retries of the loop below, so the question limit covers the whole extraction.
    m_error.clear();
    m_refused.clear();
    m_aborted = false;
    m_exhausted = false;
    m_asked = 0;
    m_pendingForms.clear();
    m_rejectedForms.clear();
    if (!m_open)
        return fail(QStringLiteral("Архив не открыт"));
    // An empty base folder is refused, as is one that cannot be made.
    if (m_baseFolder.isEmpty() || !QDir().mkpath(m_baseFolder))
        return fail(QStringLiteral("Не удалось создать папку \"%1\"")
                        .arg(QDir::toNativeSeparators(m_baseFolder)));
    // What the entries declare is weighed before anything is written; each unpacking checks
    // again, entry by entry, what they declare and what they give.
    m_bound = unpackBound();
    // Only the declared total is checked here; entries that give more than they declare are caught
    // while unpacking.
    if (m_declaredSize > m_bound.bytes)
        return failOverBound(m_bound, m_declaredSize);
    // A key that passed the one-byte check of the first encrypted entry can still be wrong
    // (one in 256); the entry's checksum then fails. The extraction starts over and asks again,
    // never offering that key a second time.
    for (;;) {
        m_keyConfirmed = false;
        ExtractResult result = extractDirect();
        // The direct unpacking returns Unusual for any archive it does not handle, and the
        // library's pass takes it over.
        if (result == ExtractResult::Unusual)
            result = extractPass();
        if (result == ExtractResult::Done)
            return m_refused.isEmpty() ? true
                                       : fail(QStringLiteral("Записи архива \"%1\" не распакованы: "
                                                             "недопустимые имена или ссылки: %2")
                                                  .arg(QDir::toNativeSeparators(m_fileName),
                                                       m_refused.join(QStringLiteral(", "))));
        if (result != ExtractResult::WrongKey)
            return false;
        // After WrongKey the refusals of the failed try and its leftover forms are dropped. The
        // rejected forms themselves stay, so that key is never offered again.
        m_refused.clear();
        m_pendingForms.clear();
    }
}

ZipArchive::UnpackBound ZipArchive::unpackBound() const
{
    // A negative unpack limit counts as zero.
    UnpackBound bound{std::max<qint64>(m_unpackLimit, 0), -1};
    const qint64 free = freeSpace(m_baseFolder);
    // When free space is unknown (-1), only the limit bounds.
    if (free >= 0) {
        // The reserve is 64 MB, or half of what is free when less than 128 MB is free. With 100 MB
        // free, 50 MB may be written; with 10 GB free, the room exceeds the 2 GB default and the
        // limit stays, with freeSpace left at -1.
        const qint64 room = free - std::min(kFreeSpaceReserve, free / 2);
        if (room < bound.bytes)
            bound = {room, free};
    }
    return bound;
}

// `declared`: what the entries declare in all; -1 when what they gave passed the bound.
bool ZipArchive::failOverBound(const UnpackBound& bound, qint64 declared)
{
    QString text =
        QStringLiteral("Архив \"%1\" не распакован: ").arg(QDir::toNativeSeparators(m_fileName));
    const QString disk = QStringLiteral("на диске папки \"%1\" свободно %2, занять можно не "
                                        "больше %3")
                             .arg(QDir::toNativeSeparators(m_baseFolder), sizeText(bound.freeSpace),
                                  sizeText(bound.bytes));
    // Four wordings are chosen by whether the declared size is known (not -1) and whether the disk
    // (not the limit) is what bounds.
    if (declared >= 0 && bound.freeSpace >= 0)
        text += QStringLiteral("его записи занимают %1, а %2").arg(sizeText(declared), disk);
    else if (declared >= 0)
        text += QStringLiteral("его записи занимают %1, а допустимо не больше %2")
                    .arg(sizeText(declared), sizeText(bound.bytes));
    else if (bound.freeSpace >= 0)
        text += QStringLiteral("его записи занимают больше, чем указано в нём, а %1").arg(disk);
    else
        text += QStringLiteral("его записи занимают больше, чем указано в нём, и больше "
                               "допустимых %1")
                    .arg(sizeText(bound.bytes));
    return fail(text);
}

ZipArchive::ExtractResult ZipArchive::abortedByProgress()
{
    // The message is recorded and the caller gets Failed; m_aborted is left as it is.
    fail(QStringLiteral("Распаковка архива \"%1\" прервана")
             .arg(QDir::toNativeSeparators(m_fileName)));
    return ExtractResult::Failed;
}
