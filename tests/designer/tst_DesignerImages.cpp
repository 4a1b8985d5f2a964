// The designer's pictures as the windows get them: drawn or read once, and the same as made anew.

#include "DesignerImages.h"

#include <QApplication>
#include <QImage>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <memory>

using namespace nodiplan;

namespace {

QImage picture(const QIcon& icon, int size)
{
    return icon.pixmap(size).toImage();
}

TEST(DesignerImages, AButtonIconIsDrawnOnceAndIsItsPicture)
{
    for (int index : {int(DesignerImages::New), int(DesignerImages::Port),
                      int(DesignerImages::WriteSystem), int(DesignerImages::Baudrate)}) {
        const QIcon icon = DesignerImages::ButtonIcon(index);
        EXPECT_EQ(DesignerImages::ButtonIcon(index).cacheKey(), icon.cacheKey()) << index;
        EXPECT_EQ(picture(icon, 24), DesignerImages::ButtonPicture(index).toImage()) << index;
    }
    EXPECT_NE(picture(DesignerImages::ButtonIcon(DesignerImages::New), 24),
              picture(DesignerImages::ButtonIcon(DesignerImages::Open), 24));
}

// A standard icon is the style's own: read once while the style stays, and the other style's
// when the windows are given another.
TEST(DesignerImages, AStandardIconIsTheStylesOwn)
{
    QStyle* appStyle = QApplication::style();
    std::unique_ptr<QStyle> other(QStyleFactory::create(QStringLiteral("Windows")));
    ASSERT_TRUE(other);
    // An icon that the two styles draw differently, so that an icon of the wrong style shows.
    auto differing = QStyle::SP_CustomBase;
    for (int p = 0; p <= int(QStyle::SP_LineEditClearButton) && differing == QStyle::SP_CustomBase;
         ++p)
        if (picture(appStyle->standardIcon(QStyle::StandardPixmap(p)), 16) !=
            picture(other->standardIcon(QStyle::StandardPixmap(p)), 16))
            differing = QStyle::StandardPixmap(p);
    ASSERT_NE(differing, QStyle::SP_CustomBase);
    const QStyle::StandardPixmap which[] = {QStyle::SP_ArrowUp, differing,
                                            QStyle::SP_MessageBoxWarning};
    for (QStyle* style : {appStyle, other.get(), appStyle}) {
        for (QStyle::StandardPixmap p : which) {
            const QIcon icon = DesignerImages::StandardIcon(style, p);
            EXPECT_EQ(DesignerImages::StandardIcon(style, p).cacheKey(), icon.cacheKey()) << p;
            EXPECT_EQ(picture(icon, 16), picture(style->standardIcon(p), 16))
                << style->name().toStdString() << " " << p;
        }
    }
    EXPECT_TRUE(DesignerImages::StandardIcon(nullptr, QStyle::SP_ArrowUp).isNull());
}

} // namespace
