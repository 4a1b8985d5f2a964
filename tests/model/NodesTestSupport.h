#pragma once

// Helpers of the node, catalogue and icon library tests: the demo installation unpacked as a
// new project does it, and checks of node drawings on a QImage by area and colour.

#include "ZipArchive.h"
#include "untNodeDrawing.h"

#include <QFileInfo>
#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

using namespace nodiplan;

namespace nodecheck {

// The demo installation that the build packs into the program folder.
inline QString demoArchive()
{
    return QStringLiteral(NODI_PROGRAM_DIR) + QStringLiteral("/templates.zip");
}

// Unpacks the demo installation into the working folder (a folder "Templates" appears there).
inline ::testing::AssertionResult unpackDemo(const QString& workFolder)
{
    if (!QFileInfo::exists(demoArchive()))
        return ::testing::AssertionFailure() << "the build has not made templates.zip";
    ZipArchive zip;
    zip.setBaseFolder(workFolder);
    if (!zip.open(demoArchive()) || !zip.extractAll())
        return ::testing::AssertionFailure() << zip.errorString().toStdString();
    return ::testing::AssertionSuccess();
}

// Half-open (left, top, right, bottom) as a QRect.
inline QRect ltrb(int l, int t, int r, int b)
{
    return QRect(l, t, r - l, b - t);
}

// Every pixel of the area is cream or silver, and both occur: the area is hatched. The first
// pixel of another colour is reported.
inline bool hatched(const QImage& img, QRect area)
{
    bool cream = false, silver = false;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c == NodeColors::Cream) {
                cream = true;
            } else if (c == NodeColors::Silver) {
                silver = true;
            } else {
                ADD_FAILURE() << "pixel " << x << "," << y << " is "
                              << c.name(QColor::HexArgb).toStdString();
                return false;
            }
        }
    return cream && silver;
}

// Every pixel of the area has the colour.
inline bool filled(const QImage& img, QRect area, const QColor& colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (img.pixelColor(x, y) != colour)
                return false;
    return true;
}

} // namespace nodecheck
