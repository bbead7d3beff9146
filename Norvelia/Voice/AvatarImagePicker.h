#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;
class QWidget;

namespace Norvelia {

// The side of the avatar pictures that voice slots store, in pixels.
constexpr int avatarThumbnailSide = 128;

// Lets the author pick a picture file for a slot's avatar: a file dialog modal to `window` (or to the
// whole program without one). The completion runs at most once, only with the thumbnail of a readable
// picture; cancelling or an unreadable file ends silently.
void presentAvatarImagePicker(QWidget* window, std::function<void(const QByteArray& imageData)> completion);

// The picture file as the avatar thumbnail, or none when it cannot be read or made. A picture larger than the
// thumbnail needs is decoded only at the size that still covers it, so that photos of any camera fit.
std::optional<QByteArray> avatarThumbnailOfFile(const QString& filePath);

// The image scaled to cover a side x side square, centred (so the middle of a non-square image is kept),
// as JPEG data of quality 0.82; none for an image without size or when encoding fails.
std::optional<QByteArray> squareAvatarThumbnail(const QImage& image, int side);

// Draws the whole image scaled to cover the rectangle, centred on it; nothing for an image without size.
void drawAspectFill(QPainter& painter, const QImage& image, const QRectF& rect);

}
