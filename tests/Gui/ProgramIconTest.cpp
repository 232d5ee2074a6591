#include "Components/ProgramIcon.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {
QByteArray ReadFile(const char* path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The largest difference of any channel of any pixel.
int MaxDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int shift : {0, 8, 16, 24})
                worst = std::max(worst, std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)));
        }
    return worst;
}
} // namespace

TEST(ProgramIconTest, ShowsThePictureQtWouldRead)
{
    const QByteArray png = ReadFile(ZORVEL_ICON_PNG);
    ASSERT_FALSE(png.isEmpty());
    EXPECT_FALSE(IconFromPng(png).isNull());
    const QImage expected = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(expected.isNull());
    const QImage shown = ImageFromPng(png).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(expected.size(), shown.size());
    // A 16-bit picture is reduced to 8 bits: rounding may differ by one step, colours may not.
    EXPECT_LE(MaxDifference(expected, shown), 1);
}

TEST(ProgramIconTest, DamagedBytesGiveNoIcon)
{
    const QByteArray png = ReadFile(ZORVEL_ICON_PNG);
    ASSERT_GT(png.size(), 100);
    QByteArray oversized = png;
    oversized[16] = char(0x7f); // width's top byte: a picture far beyond an icon's size
    for (const QByteArray& bytes : {QByteArray(), QByteArray("not a picture"), png.left(png.size() / 2), oversized})
        EXPECT_TRUE(IconFromPng(bytes).isNull() && ImageFromPng(bytes).isNull()) << bytes.size();
}
