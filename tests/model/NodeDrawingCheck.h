#pragma once

// Checks of node drawings on a QImage, by area and colour.

#include "untNodeDrawing.h"

#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

namespace nodecheck {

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
