// The archive library's single pass: every archive that the unpacking on several threads
// (ZipDirectUnpack.cpp) leaves to it, which it checks and whose outcome it words.

#include "ZipArchive.h"
#include "ZipArchiveInternals.h"
#include "ZipRecords.h"

#include <QHash>

#include <limits>

using namespace zipinternal;

namespace {

// The host system of each entry name without the UTF-8 flag, as the archive library gives that
// name (its bytes); a name also stored with the flag, or by two hosts, maps to -1 (not known).
// Empty when the archive's central directory cannot be read: every name is then guessed.
QHash<QByteArray, int> entryHosts(const QString& path)
{
    QHash<QByteArray, int> hosts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return hosts;
    const qint64 size = file.size();
    const qint64 tailStart = std::max<qint64>(0, size - kTailSearched);
    if (!file.seek(tailStart))
        return hosts;
    const QByteArray tail = file.read(size - tailStart);
    const auto place = centralDirectoryPlace(tail, tailStart);
    if (!place || !file.seek(place->first))
        return hosts;
    QByteArray directory = file.read(place->second);
    forEachCentralRecord(directory, [&](const char* record, QByteArrayView name) {
        const int host = (le16(record + 8) & kUtf8Flag) ? -1 : uchar(record[5]);
        const QByteArray key = name.toByteArray();
        const auto it = hosts.constFind(key);
        if (it == hosts.cend())
            hosts.insert(key, host);
        else if (*it != host)
            hosts.insert(key, -1);
    });
    return hosts;
}

} // namespace

ZipArchive::ExtractResult ZipArchive::extractPass()
{
    const QString archiveName = QDir::toNativeSeparators(m_fileName);
    ThreadCodeset codeset(true);
    ArchiveReader r;
    archive_read_set_passphrase_callback(r.a, this, &ZipArchive::passphraseCallback);
    if (!m_password.isEmpty())
        for (const QByteArray& form : unrejectedForms(m_password))
            archive_read_add_passphrase(r.a, form.constData());
    if (!openReader(r.a, m_fileName)) {
        fail(openFailure(m_fileName));
        return ExtractResult::Failed;
    }

    FolderMaker folders(QFileInfo(m_baseFolder).absoluteFilePath());
    const QString& base = folders.base();

    // The host system of each name without the UTF-8 flag decides its character set.
    const QHash<QByteArray, int> hosts = entryHosts(m_fileName);
    QByteArray buffer(kChunk, Qt::Uninitialized);
    int done = 0;
    // What the entries declare and what they give, against the bound.
    qint64 declared = 0;
    qint64 written = 0;
    archive_entry* e = nullptr;
    for (;;) {
        const int rc = archive_read_next_header(r.a, &e);
        if (rc == ARCHIVE_EOF)
            break;
        if (rc < ARCHIVE_WARN) {
            fail(QStringLiteral("Архив \"%1\" повреждён: %2").arg(archiveName, archiveText(r.a)));
            return ExtractResult::Failed;
        }
        const QString method = entryMethod(r.a);
        if (!isAcceptedMethod(method)) {
            fail(unsupportedMethod(m_fileName, e, method));
            return ExtractResult::Failed;
        }
        const bool sizeDeclared = archive_entry_size_is_set(e);
        const qint64 entrySize = sizeDeclared ? std::max<qint64>(archive_entry_size(e), 0) : 0;
        if (entrySize > m_bound.bytes - declared) {
            failOverBound(m_bound, declared + entrySize);
            return ExtractResult::Failed;
        }
        declared += entrySize;
        const char* rawName = archive_entry_pathname(e);
        const QByteArray rawBytes(rawName ? rawName : "");
        const QString name = decodeEntryName(rawBytes, hosts.value(rawBytes, -1));
        const auto type = archive_entry_filetype(e);
        const std::optional<QString> safe = safeRelativePath(name);
        const bool isDir = type == AE_IFDIR;
        auto refuse = [&] {
            m_refused << name;
            return reportProgress(++done, m_entryCount);
        };
        if (!safe || archive_entry_hardlink(e) || (type != AE_IFREG && !isDir)) {
            if (!refuse())
                return abortedByProgress();
            continue;
        }
        const QString rel = *safe;
        if (rel.isEmpty() && isDir) { // the base folder itself
            if (!reportProgress(++done, m_entryCount))
                return abortedByProgress();
            continue;
        }
        const int slash = rel.lastIndexOf(QLatin1Char('/'));
        const QString folder = isDir ? rel : (slash < 0 ? QString() : rel.left(slash));
        QString failedFolder;
        const FolderMaker::Result made =
            rel.isEmpty() ? FolderMaker::Refused : folders.make(folder, &failedFolder);
        if (made == FolderMaker::Failed) {
            fail(QStringLiteral("Не удалось создать папку \"%1\"")
                     .arg(QDir::toNativeSeparators(failedFolder)));
            return ExtractResult::Failed;
        }
        if (made == FolderMaker::Refused) {
            if (!refuse())
                return abortedByProgress();
            continue;
        }
        if (!isDir) {
            const QString target = base + QLatin1Char('/') + rel;
            auto writeFailed = [&](const QString& why) {
                fail(QStringLiteral("Не удалось записать файл \"%1\": %2")
                         .arg(QDir::toNativeSeparators(target), why));
                return ExtractResult::Failed;
            };
            OutputFile out;
            QString why;
            if (!out.open(QFile::encodeName(target), &why))
                return writeFailed(why);
            const bool encrypted = archive_entry_is_data_encrypted(e);
            qint64 entryWritten = 0;
            for (;;) {
                const la_ssize_t n = archive_read_data(r.a, buffer.data(), size_t(buffer.size()));
                if (n == 0)
                    break;
                // Checked before the bytes are written: an entry that gives more than it
                // declares stops here, with at most its size written, whatever the library
                // would say of it at its end (it compares only the lower 32 bits of sizes).
                if (n > 0 && sizeDeclared && n > entrySize - entryWritten) {
                    out.discard();
                    fail(QStringLiteral("Архив \"%1\" не распакован: запись \"%2\" занимает "
                                        "больше, чем указано в архиве (%3)")
                             .arg(archiveName, name, sizeText(entrySize)));
                    return ExtractResult::Failed;
                }
                if (n > 0 && n > m_bound.bytes - written) {
                    out.discard();
                    failOverBound(m_bound, -1);
                    return ExtractResult::Failed;
                }
                if (n < 0) {
                    out.discard();
                    if (m_aborted) {
                        fail(QStringLiteral("Распаковка архива \"%1\" отменена").arg(archiveName));
                        return ExtractResult::Failed;
                    }
                    if (m_exhausted) {
                        fail(QStringLiteral("Неверный пароль архива \"%1\"").arg(archiveName));
                        return ExtractResult::Failed;
                    }
                    if (encrypted && !m_keyConfirmed && !m_password.isEmpty()) {
                        // The forms are tried in order and a right key always passes the
                        // one-byte check, so the key that was used is the first form not yet
                        // rejected: reject just that one, and the other form (code page 1251
                        // or UTF-8) is tried next before the user is asked again. With every
                        // form rejected no key was tried: the entry failed for another reason
                        // (an encryption the reader does not try keys on), and starting over
                        // would fail the same way for ever.
                        const QList<QByteArray> forms = unrejectedForms(m_password);
                        if (!forms.isEmpty()) {
                            m_rejectedForms.insert(forms.first());
                            return ExtractResult::WrongKey;
                        }
                    }
                    fail(QStringLiteral("Архив \"%1\" повреждён: %2 (%3)")
                             .arg(archiveName, archiveText(r.a), name));
                    return ExtractResult::Failed;
                }
                if (!out.write(buffer.constData(), n, &why))
                    return writeFailed(why);
                entryWritten += n;
                written += n;
            }
            // The library ends an entry that holds no data at all (stored or deflated, whatever
            // size it declares) without comparing that size: it would be taken as an empty file.
            if (sizeDeclared && entryWritten < entrySize) {
                out.discard();
                fail(QStringLiteral("Архив \"%1\" не распакован: запись \"%2\" занимает "
                                    "меньше, чем указано в архиве (%3)")
                         .arg(archiveName, name, sizeText(entrySize)));
                return ExtractResult::Failed;
            }
            if (!out.finish(archive_entry_mtime_is_set(e) ? archive_entry_mtime(e) : -1, &why))
                return writeFailed(why);
            if (encrypted)
                m_keyConfirmed = true;
        }
        if (!reportProgress(++done, m_entryCount))
            return abortedByProgress();
    }
    return ExtractResult::Done;
}
