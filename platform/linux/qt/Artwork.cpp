#include "platform/linux/qt/Artwork.h"

#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace murello::linuxqt {

namespace {

constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};

// Read by the toolkit's own handler for the format named. A reader left to guess loads and asks every
// image-format plugin first (GIF, ICO, JPEG), which would then stay mapped for the program's life.
QImage ReadArtwork(const QString& path, const char* format) {
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// Icon 128, decoded when a size is drawn rather than every size held decoded by every copy of the icon
// (a third of a megabyte each for the tray, the windows and the dialogs).
class MainIconEngine final : public QIconEngine {
  public:
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const QSize wanted = actualSize(size, mode, state);
        if (wanted.isEmpty()) {
            return {};
        }
        // The smallest drawn size that covers the one asked for, else the largest.
        const int side = std::max(wanted.width(), wanted.height());
        const int* chosen = std::find_if(std::begin(kIconSizes), std::end(kIconSizes),
                                         [side](int drawn) { return drawn >= side; });
        const int drawn = chosen != std::end(kIconSizes) ? *chosen : kIconSizes[std::size(kIconSizes) - 1];
        QImage image = ReadArtwork(QStringLiteral(":/murello/murello-%1.png").arg(drawn), "png");
        if (image.isNull()) {
            return {};
        }
        if (image.size() != wanted) {
            image = image.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        QPixmap result = QPixmap::fromImage(std::move(image));
        // Greyed and the other modes as the style draws them for any icon.
        if (mode != QIcon::Normal) {
            if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
                QStyleOption option;
                option.palette = QApplication::palette();
                const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, result, &option);
                if (!generated.isNull()) {
                    result = generated;
                }
            }
        }
        return result;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
        painter->drawPixmap(rect, drawn);
    }

    QSize actualSize(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
        const int largest = kIconSizes[std::size(kIconSizes) - 1];
        return size.boundedTo(QSize(largest, largest));
    }

    QList<QSize> availableSizes(QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
        QList<QSize> sizes;
        for (const int size : kIconSizes) {
            sizes.append(QSize(size, size));
        }
        return sizes;
    }

    QIconEngine* clone() const override { return new MainIconEngine; }
    QString key() const override { return QStringLiteral("murello-main-icon"); }
};

}  // namespace

QIcon MainIcon() {
    return QIcon(new MainIconEngine);  // the icon owns its engine
}

QPixmap IconPixmap(int size, qreal devicePixelRatio) {
    return MainIcon().pixmap(QSize(size, size), devicePixelRatio);
}

QPixmap PictureBitmap() {
    return QPixmap::fromImage(ReadArtwork(QStringLiteral(":/murello/bitmap159.bmp"), "bmp"));
}

}  // namespace murello::linuxqt
