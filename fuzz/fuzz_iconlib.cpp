// The icon library reader over any bytes: the icons of an NE or PE file, each decoded into the
// image lists' images as the designer and the configurator show them.

#include "FuzzSupport.h"
#include "IconLibrary.h"
#include "ImageList.h"

#include <QGuiApplication>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "nodi-fuzz";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QList<QByteArray> icons;
    QString error;
    if (!IconLibrary::readIcons(fuzz::bytes(data, size), &icons, &error))
        return 0;
    for (qsizetype i = 0; i < icons.size() && i < 8; ++i)
        IconImage::decode(icons[i], QSize(32, 32));
    // The icons handed out are whole ".ico" images: written into a library and read back, they
    // come back the same.
    QByteArray library;
    if (IconLibrary::writeNeLibrary(icons, &library)) {
        QList<QByteArray> back;
        if (!IconLibrary::readIcons(library, &back, &error) || back != icons) {
            fprintf(stderr, "icons written into a library do not read back: %s\n",
                    qPrintable(error));
            abort();
        }
    }
    const QString path = fuzz::inputFile(data, size, QStringLiteral("icons.icl"));
    ImageList list(16, 16);
    list.loadIconLibrary(path, &error);
    return 0;
}
