#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>

// The window icon from PNG bytes, decoded by libpng directly. Qt's image reader would first
// scan and load every image-format plug-in (and the JPEG library with them) before the first
// window is shown, for the one image the program needs at start. Bytes that are not a PNG
// give a null icon.
QIcon IconFromPng(const QByteArray& png);

// The picture itself, 8 bits a channel; null for bytes that are not a PNG.
QImage ImageFromPng(const QByteArray& png);
