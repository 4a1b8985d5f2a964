// iconlib OUTPUT.icl IMAGE...
//
// Packs images into an icon library file, one icon per image in the order given. An ".ico"
// image is taken as it stands (all its sizes); any other image Qt reads (PNG, BMP, ...) becomes
// a one-image icon of its own size.
#include "IconLibrary.h"
#include "SafeWrite.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <cstdio>

namespace {

int fail(const QString& text)
{
    std::fprintf(stderr, "iconlib: %s\n", qPrintable(text));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return fail(QStringLiteral("usage: iconlib OUTPUT.icl IMAGE..."));
    QList<QByteArray> icons;
    for (const QString& name : args.mid(1)) {
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1: %2").arg(name, f.errorString()));
        QByteArray bytes = f.readAll();
        if (!name.endsWith(QLatin1String(".ico"), Qt::CaseInsensitive)) {
            const QImage image = QImage::fromData(bytes);
            if (image.isNull())
                return fail(QStringLiteral("%1 is no image").arg(name));
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "ico");
            if (!writer.write(image.convertToFormat(QImage::Format_ARGB32)))
                return fail(QStringLiteral("cannot make an icon of %1: %2")
                                .arg(name, writer.errorString()));
            bytes = buffer.data();
        }
        icons.append(bytes);
    }
    QByteArray file;
    QString error;
    if (!IconLibrary::writeNeLibrary(icons, &file, &error))
        return fail(error);
    if (!writeFileAtomic(args[0], file, &error))
        return fail(error);
    return 0;
}
