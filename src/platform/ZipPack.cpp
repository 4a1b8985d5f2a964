// The packing of a folder into an archive: through the archive library, whose closing records are
// mended before they are written (every entry made on MS-DOS).

#include "FileStamp.h"
#include "ZipArchive.h"
#include "ZipArchiveInternals.h"
#include "ZipRecords.h"

#include <QSaveFile>

using namespace zipinternal;

namespace {

struct PackItem
{
    QString relative; // '/' separators, no trailing '/'
    QString absolute;
    bool isDir = false;
};

void collectItems(const QString& folder, const QString& prefix, QList<PackItem>& items,
                  const ZipArchive::PackFilter& packs)
{
    const QFileInfoList list = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                              QDir::Hidden | QDir::System,
                                                          QDir::Name | QDir::DirsFirst);
    for (const QFileInfo& fi : list) {
        if (fi.isSymLink())
            continue; // never followed: it could lead out of the folder
        const QString rel = prefix + fi.fileName();
        if (packs && !packs(rel, fi.isDir()))
            continue;
        if (fi.isDir()) {
            items.append({rel, fi.filePath(), true});
            collectItems(fi.filePath(), rel + QLatin1Char('/'), items, packs);
        } else if (fi.isFile()) {
            items.append({rel, fi.filePath(), false});
        }
    }
}

// Where the archive library's output goes: the file, or, while the closing records are written,
// a buffer that is mended before it goes to the file.
struct PackOutput
{
    QSaveFile* file = nullptr;
    QByteArray* held = nullptr;
    // The stamp of what went to the file.
    FileStamp::Builder stamp;
};

la_ssize_t writeToSaveFile(archive* a, void* client, const void* buffer, size_t length)
{
    auto* out = static_cast<PackOutput*>(client);
    if (out->held) {
        out->held->append(static_cast<const char*>(buffer), qsizetype(length));
        return la_ssize_t(length);
    }
    if (!writeWhole(*out->file, static_cast<const char*>(buffer), qint64(length))) {
        archive_set_error(a, EIO, "%s", out->file->errorString().toLocal8Bit().constData());
        return -1;
    }
    out->stamp.add(QByteArrayView(static_cast<const char*>(buffer), qsizetype(length)));
    return la_ssize_t(length);
}

// Marks every entry of the closing records of an archive (central directory and end records,
// after whatever entry data the library had not passed on yet) as made on MS-DOS, the host of
// older Windows zip code: a reader then takes a name without the UTF-8 flag as code page 1251
// (ours are), not as the UTF-8 that Info-ZIP on Unix writes without the flag. Folders get the
// MS-DOS folder attribute, which such readers look at instead of the Unix mode.
void markEntriesMadeOnDos(QByteArray& closing)
{
    const auto place = centralDirectoryPlace(closing, 0);
    if (!place)
        return;
    QByteArray directory = closing.mid(qsizetype(place->first), qsizetype(place->second));
    forEachCentralRecord(directory, [](char* record, QByteArrayView name) {
        record[5] = char(ZipArchive::HostMsDos);
        if (name.endsWith('/'))
            record[38] = char(uchar(record[38]) | 0x10);
    });
    closing.replace(qsizetype(place->first), directory.size(), directory);
}

} // namespace

bool ZipArchive::packFolder(const QString& archivePath, const PackFilter& packs,
                            const std::function<bool()>& beforeReplace, FileStamp* written)
{
    m_error.clear();
    m_aborted = false;
    const QString archiveName = QDir::toNativeSeparators(archivePath);
    const QFileInfo baseInfo(m_baseFolder);
    if (m_baseFolder.isEmpty() || !baseInfo.isDir())
        return fail(
            QStringLiteral("Папка \"%1\" не найдена").arg(QDir::toNativeSeparators(m_baseFolder)));
    QByteArray key;
    if (!m_password.isEmpty()) {
        if (!CodePage::canEncode(m_password))
            return fail(QStringLiteral("Пароль архива содержит недопустимые символы"));
        key = CodePage::encode(m_password);
    }

    QList<PackItem> items;
    collectItems(baseInfo.absoluteFilePath(), QString(), items, packs);

    // Unbuffered: the library hands over blocks of its own, and a write cut short (a full disk)
    // is seen at once, with the system's reason.
    QSaveFile out(archivePath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(QStringLiteral("Не удалось создать архив \"%1\": %2")
                        .arg(archiveName, out.errorString()));
    auto failWrite = [&](const QString& why) {
        out.cancelWriting();
        return fail(QStringLiteral("Не удалось записать архив \"%1\": %2").arg(archiveName, why));
    };

    // The output outlives the writer, which may still write through it when it is freed.
    PackOutput output;
    output.file = &out;
    QByteArray closing;
    ThreadCodeset plain(false);
    ArchiveWriter w;
    archive_write_set_format_zip(w.a);
    archive_write_set_bytes_in_last_block(w.a, 1);
    if (!key.isEmpty()) {
        if (archive_write_set_format_option(w.a, "zip", "encryption", "zipcrypt") != ARCHIVE_OK ||
            archive_write_set_passphrase(w.a, key.constData()) != ARCHIVE_OK)
            return failWrite(archiveText(w.a));
    }
    if (archive_write_open2(w.a, &output, nullptr, &writeToSaveFile, nullptr, nullptr) !=
        ARCHIVE_OK)
        return failWrite(archiveText(w.a));

    QByteArray buffer(kChunk, Qt::Uninitialized);
    int done = 0;
    for (const PackItem& item : std::as_const(items)) {
        const QString stored = item.isDir ? item.relative + QLatin1Char('/') : item.relative;
        const bool cp1251 = CodePage::canEncode(stored);
        const QByteArray rawName = cp1251 ? CodePage::encode(stored) : stored.toUtf8();
        const QFileInfo fi(item.absolute);
        ArchiveEntry entry;
        archive_entry_set_pathname(entry.e, rawName.constData());
        archive_entry_set_filetype(entry.e, item.isDir ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry.e, item.isDir ? 0755 : 0644);
        archive_entry_set_mtime(entry.e, fi.lastModified().toSecsSinceEpoch(), 0);
        QFile in(item.absolute);
        if (!item.isDir) {
            if (!in.open(QIODevice::ReadOnly))
                return failWrite(
                    QStringLiteral("не удалось прочитать файл \"%1\": %2")
                        .arg(QDir::toNativeSeparators(item.absolute), in.errorString()));
            archive_entry_set_size(entry.e, in.size());
        } else {
            archive_entry_set_size(entry.e, 0);
        }
        int rc;
        {
            ThreadCodeset codeset(!cp1251);
            rc = archive_write_header(w.a, entry.e);
        }
        if (rc != ARCHIVE_OK)
            return failWrite(archiveText(w.a));
        if (!item.isDir) {
            qint64 total = 0;
            for (;;) {
                const qint64 n = in.read(buffer.data(), buffer.size());
                if (n < 0)
                    return failWrite(
                        QStringLiteral("не удалось прочитать файл \"%1\": %2")
                            .arg(QDir::toNativeSeparators(item.absolute), in.errorString()));
                if (n == 0)
                    break;
                if (archive_write_data(w.a, buffer.constData(), size_t(n)) != n)
                    return failWrite(archiveText(w.a));
                total += n;
            }
            if (total != archive_entry_size(entry.e))
                return failWrite(QStringLiteral("файл \"%1\" изменился во время записи")
                                     .arg(QDir::toNativeSeparators(item.absolute)));
        }
        if (archive_write_finish_entry(w.a) != ARCHIVE_OK)
            return failWrite(archiveText(w.a));
        if (!reportProgress(++done, int(items.size()))) {
            out.cancelWriting();
            return fail(QStringLiteral("Запись архива \"%1\" прервана").arg(archiveName));
        }
    }
    // The closing records are held back and marked before they go to the file.
    output.held = &closing;
    if (archive_write_close(w.a) != ARCHIVE_OK)
        return failWrite(archiveText(w.a));
    output.held = nullptr;
    markEntriesMadeOnDos(closing);
    if (!writeWhole(out, closing))
        return failWrite(out.errorString());
    output.stamp.add(closing);
    QString why;
    if (!syncWritten(out, &why))
        return failWrite(why);
    if (beforeReplace && !beforeReplace()) {
        out.cancelWriting();
        m_aborted = true;
        return fail(QString());
    }
    if (!out.commit())
        return fail(QStringLiteral("Не удалось записать архив \"%1\": %2")
                        .arg(archiveName, out.errorString()));
    if (written)
        *written = output.stamp.stamp();
    return true;
}
