#include "Norvelia/Voice/AvatarImagePicker.h"

#include "Norvelia/Kit/FileDialogs.h"

#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

QString imageNameFilter()
{
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns.append(u"*."_s + QString::fromLatin1(format));
    return u"图片 ("_s + patterns.join(u' ') + u")"_s;
}

// The size at which a picture of `size` is decoded for a side x side thumbnail: scaled down with its aspect
// until its shorter side is the square's; none for a picture no larger, which is read whole.
std::optional<QSize> reducedReadingSize(QSize size, int side)
{
    if (std::min(size.width(), size.height()) <= side)
        return std::nullopt;
    return size.scaled(side, side, Qt::KeepAspectRatioByExpanding);
}

}

void presentAvatarImagePicker(QWidget* window, std::function<void(const QByteArray& imageData)> completion)
{
    auto* dialog = new QFileDialog(window, u"选择角色头像图片"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(u"avatarImagePicker"_s);
    FileDialogs::prepare(*dialog, FileDialogs::Kind::openFile, QDir::homePath(), u"设为头像"_s);
    dialog->setNameFilter(imageNameFilter());
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
        [completion = std::move(completion)](const QString& filePath) {
            if (filePath.isEmpty())
                return;
            if (const std::optional<QByteArray> data = avatarThumbnailOfFile(filePath))
                completion(*data);
        });
    dialog->show();
}

std::optional<QByteArray> avatarThumbnailOfFile(const QString& filePath)
{
    QImageReader reader(filePath);
    reader.setAutoTransform(true);
    // A phone photo decoded whole is past the reader's allocation limit, and the thumbnail needs a sliver of
    // its pixels: the reader decodes it small (a JPEG straight at a fraction of its size, a PNG row by row).
    if (const std::optional<QSize> reduced = reducedReadingSize(reader.size(), avatarThumbnailSide))
        reader.setScaledSize(*reduced);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return squareAvatarThumbnail(image, avatarThumbnailSide);
}

std::optional<QByteArray> squareAvatarThumbnail(const QImage& image, int side)
{
    if (side <= 0 || image.width() <= 0 || image.height() <= 0)
        return std::nullopt;
    QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
    if (square.isNull())
        return std::nullopt;
    square.fill(Qt::transparent);
    {
        QPainter painter(&square);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        drawAspectFill(painter, image, QRectF(0, 0, side, side));
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(82);
    if (!writer.write(square) || data.isEmpty())
        return std::nullopt;
    return data;
}

void drawAspectFill(QPainter& painter, const QImage& image, const QRectF& rect)
{
    const qreal width = image.width();
    const qreal height = image.height();
    if (width <= 0 || height <= 0)
        return;
    const qreal scale = std::max(rect.width() / width, rect.height() / height);
    QRectF target(0, 0, width * scale, height * scale);
    target.moveCenter(rect.center());
    painter.drawImage(target, image);
}

}
