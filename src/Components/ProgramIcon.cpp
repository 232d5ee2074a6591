/*
 * Decodes PNG bytes in memory through libpng's simplified interface into an RGBA image and wraps
 * that in an icon; a failed decode gives a null image and so a null icon.
 */
#include "Components/ProgramIcon.h"

#include <QPixmap>

#include <png.h>

QImage ImageFromPng(const QByteArray& png)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.constData(), static_cast<size_t>(png.size())))
        return QImage();
    image.format = PNG_FORMAT_RGBA;
    // A damaged header could claim a huge picture: an icon larger than this is refused.
    constexpr png_uint_32 cMaxSide = 1024;
    if (image.width == 0 || image.height == 0 || image.width > cMaxSide || image.height > cMaxSide) {
        png_image_free(&image);
        return QImage();
    }
    QImage rgba(static_cast<int>(image.width), static_cast<int>(image.height), QImage::Format_RGBA8888);
    // The null test comes first, so a failed allocation never reaches libpng as a null buffer. The
    // row stride counts components, here one byte each.
    if (rgba.isNull() ||
        !png_image_finish_read(&image, nullptr, rgba.bits(), static_cast<png_int_32>(rgba.bytesPerLine()), nullptr)) {
        png_image_free(&image);
        return QImage();
    }
    return rgba;
}

QIcon IconFromPng(const QByteArray& png)
{
    QImage image = ImageFromPng(png);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(std::move(image)));
}
