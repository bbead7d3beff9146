#include "Norvelia/Voice/AvatarImagePicker.h"
#include "Norvelia/Voice/CircularAvatarView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;

namespace {

// Three bands across the long side of the image, in red, green and blue: `first` pixels, then `middle`, then
// the rest. Three bytes a pixel keep the photo-sized ones light on memory.
QImage threeBands(QSize size, int first, int middle, Qt::Orientation orientation)
{
    QImage image(size, QImage::Format_RGB888);
    QPainter painter(&image);
    const int length = orientation == Qt::Horizontal ? size.width() : size.height();
    const int starts[] = {0, first, first + middle, length};
    const QColor colors[] = {Qt::red, Qt::green, Qt::blue};
    for (int band = 0; band < 3; ++band) {
        const int extent = starts[band + 1] - starts[band];
        painter.fillRect(orientation == Qt::Horizontal ? QRect(starts[band], 0, extent, size.height())
                                                       : QRect(0, starts[band], size.width(), extent),
            colors[band]);
    }
    return image;
}

QImage decoded(const std::optional<QByteArray>& data)
{
    EXPECT_TRUE(data);
    QImage image;
    EXPECT_TRUE(image.loadFromData(data.value_or(QByteArray()), "JPEG"));
    return image;
}

// The colour a JPEG pixel plainly is: the channel well above the others.
char dominantChannel(QColor pixel)
{
    if (pixel.red() > 180 && pixel.green() < 90 && pixel.blue() < 90)
        return 'r';
    if (pixel.green() > 180 && pixel.red() < 90 && pixel.blue() < 90)
        return 'g';
    if (pixel.blue() > 180 && pixel.red() < 90 && pixel.green() < 90)
        return 'b';
    return '?';
}

// The colours seen at seven points along the thumbnail's middle line, one letter each (see dominantChannel).
QString bandsAlong(const QImage& thumbnail, Qt::Orientation orientation)
{
    QString bands;
    for (const int along : {8, 24, 40, 64, 88, 104, 120}) {
        const QPoint point = orientation == Qt::Horizontal ? QPoint(along, 64) : QPoint(64, along);
        bands += QChar(dominantChannel(thumbnail.pixelColor(point)));
    }
    return bands;
}

QString writePicture(const QTemporaryDir& folder, const QString& fileName, const QImage& image)
{
    const QString path = folder.filePath(fileName);
    EXPECT_TRUE(image.save(path));
    return path;
}

}

TEST(SquareAvatarThumbnail, ANonSquareImageKeepsItsMiddle)
{
    struct Case {
        const char* name;
        QImage image;
        Qt::Orientation orientation;
    };
    // 400 x 200 scales by 0.64 to 256 x 128 and loses 64 pixels on each side: of red 0-150, green 150-250
    // and blue 250-400 the thumbnail keeps red 100-150, green and blue 250-300, i.e. 32, 64 and 32 pixels.
    const Case cases[] = {
        {"Wide", threeBands({400, 200}, 150, 100, Qt::Horizontal), Qt::Horizontal},
        {"Tall", threeBands({200, 400}, 150, 100, Qt::Vertical), Qt::Vertical},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const QImage thumbnail = decoded(squareAvatarThumbnail(row.image, 128));
        ASSERT_EQ(thumbnail.size(), QSize(128, 128));
        EXPECT_EQ(bandsAlong(thumbnail, row.orientation), u"rrgggbb"_s);
    }
}

TEST(SquareAvatarThumbnail, ASmallImageIsScaledUpAndAnEmptyOneGivesNothing)
{
    QImage small(50, 50, QImage::Format_RGB32);
    small.fill(Qt::blue);
    const QImage thumbnail = decoded(squareAvatarThumbnail(small, 128));
    EXPECT_EQ(thumbnail.size(), QSize(128, 128));
    EXPECT_EQ(dominantChannel(thumbnail.pixelColor(2, 2)), 'b');
    EXPECT_EQ(dominantChannel(thumbnail.pixelColor(125, 125)), 'b');

    EXPECT_EQ(squareAvatarThumbnail(QImage(), 128), std::nullopt);
}

TEST(AvatarImagePicker, AChosenPictureArrivesOnceAsAThumbnailAndCancellingSendsNothing)
{
    QTemporaryDir folder;
    const QString picture =
        writePicture(folder, u"portrait.png"_s, threeBands({300, 100}, 100, 100, Qt::Horizontal));
    QWidget window;
    window.show();

    QList<QByteArray> received;
    presentAvatarImagePicker(&window, [&](const QByteArray& data) { received << data; });
    auto* dialog = window.findChild<QFileDialog*>(u"avatarImagePicker"_s);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), u"选择角色头像图片"_s);
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), u"设为头像"_s);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->directory().absolutePath(), QDir::homePath());
    dialog->selectFile(picture);
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(decoded(received.first()).size(), QSize(128, 128));

    presentAvatarImagePicker(&window, [&](const QByteArray& data) { received << data; });
    dialog = window.findChild<QFileDialog*>(u"avatarImagePicker"_s);
    ASSERT_TRUE(dialog);
    dialog->reject();
    EXPECT_EQ(received.size(), 1);
}

TEST(AvatarImagePicker, APhonePhotoBecomesAThumbnailOfItsMiddle)
{
    struct Case {
        const char* fileName;
        QSize size;
        int first;
        int middle;
    };
    // Decoded whole, each is past the image reader's default allocation limit (128 MB at 4 bytes a pixel).
    // 8000 x 6000 loses 1000 pixels on each side: of red 0-2500, green 2500-5500 and blue 5500-8000 the
    // thumbnail keeps 1500, 3000 and 1500, i.e. 32, 64 and 32 pixels; the square keeps all of its bands.
    const Case cases[] = {
        {"phone.jpg", {8000, 6000}, 2500, 3000},
        {"square.png", {6000, 6000}, 1500, 3000},
    };
    QTemporaryDir folder;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.fileName);
        const QString path = writePicture(folder, QString::fromLatin1(row.fileName),
            threeBands(row.size, row.first, row.middle, Qt::Horizontal));
        const QImage thumbnail = decoded(avatarThumbnailOfFile(path));
        ASSERT_EQ(thumbnail.size(), QSize(128, 128));
        EXPECT_EQ(bandsAlong(thumbnail, Qt::Horizontal), u"rrgggbb"_s);
    }
}

TEST(AvatarImagePicker, APictureNoLargerThanTheThumbnailNeedsIsReadWhole)
{
    // Narrower than the square, so it is scaled up; detail in every pixel shows any resampling on the way.
    QImage detailed(100, 300, QImage::Format_RGB32);
    for (int y = 0; y < detailed.height(); ++y) {
        for (int x = 0; x < detailed.width(); ++x)
            detailed.setPixel(x, y, qRgb(x * 37 % 256, y * 53 % 256, (x + y) * 11 % 256));
    }
    QTemporaryDir folder;
    const QString path = writePicture(folder, u"narrow.png"_s, detailed);
    EXPECT_EQ(avatarThumbnailOfFile(path), squareAvatarThumbnail(QImage(path), 128));
}

TEST(AvatarImagePicker, AFileThatIsNoPictureGivesNothing)
{
    QTemporaryDir folder;
    QFile notPicture(folder.filePath(u"notes.png"_s));
    ASSERT_TRUE(notPicture.open(QIODevice::WriteOnly));
    notPicture.write("这不是图片");
    notPicture.close();
    EXPECT_EQ(avatarThumbnailOfFile(notPicture.fileName()), std::nullopt);
    EXPECT_EQ(avatarThumbnailOfFile(folder.filePath(u"missing.jpg"_s)), std::nullopt);
}

TEST(CircularAvatarView, DrawsThePictureTheToneOrTheKind)
{
    const VoiceSlot unreadable(QUuid::createUuid(), u"A", VoiceSlotKind::character, u"林夏", 0, QByteArray("oops"));
    EXPECT_FALSE(CircularAvatarView(unreadable, 1, 32).hasPicture()) << "unreadable data draws as none";

    QImage portrait(64, 64, QImage::Format_RGB32);
    portrait.fill(Qt::blue);
    const VoiceSlot withPicture(QUuid::createUuid(), u"A", VoiceSlotKind::character, u"林夏", 0,
        squareAvatarThumbnail(portrait, 128));
    CircularAvatarView pictured(withPicture, 1, 32);
    EXPECT_TRUE(pictured.hasPicture());
    EXPECT_EQ(dominantChannel(pictured.grab().toImage().pixelColor(16, 16)), 'b');

    // Terracotta (0xA6523F), lighter at the top than at the bottom.
    const VoiceSlot toned(QUuid::createUuid(), u"A", VoiceSlotKind::character, u"林夏", 0);
    CircularAvatarView disc(toned, 1, 32);
    const QImage drawn = disc.grab().toImage();
    EXPECT_GT(drawn.pixelColor(16, 4).lightness(), drawn.pixelColor(16, 28).lightness());

    EXPECT_EQ(disc.contentCircle(), QRectF(1, 1, 30, 30));
    disc.setActive(true);
    EXPECT_EQ(disc.contentCircle(), QRectF(2.5, 2.5, 27, 27));

    EXPECT_EQ(CircularAvatarView::kindSymbol(VoiceSlotKind::scene), VoiceSymbol::film);
    EXPECT_EQ(CircularAvatarView::kindSymbol(VoiceSlotKind::sceneOrAction), VoiceSymbol::film);
    EXPECT_EQ(CircularAvatarView::kindSymbol(VoiceSlotKind::action), VoiceSymbol::walkingFigure);
    EXPECT_EQ(CircularAvatarView::kindSymbol(VoiceSlotKind::paren), VoiceSymbol::quoteBubble);
    EXPECT_EQ(CircularAvatarView::kindSymbol(VoiceSlotKind::note), VoiceSymbol::noteText);
}
