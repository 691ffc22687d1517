/*
 * Loads images scaled to fit a box. loadNow decodes on the calling thread, applies the file's
 * orientation, and asks the reader for a size that fits the box when both sizes are known. load
 * runs loadNow on the global thread pool. It then queues the result to the application object's
 * thread and skips `done` if the receiver has been deleted.
 */
#include "ui/ScaledImageLoader.h"

#include <QImageReader>
#include <QPointer>
#include <QThreadPool>

namespace ScaledImageLoader {

QImage loadNow(const QString &path, const QSize &box)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Example: a 4000×3000 image in a 400×400 box is read at 400×300. An unknown image size or an
    // invalid box gives the full size, and a failed read passes a null image to `done`.
    if (size.isValid() && box.isValid())
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio));
    return reader.read();
}

void load(QObject *receiver, const QString &path, const QSize &box, std::function<void(const QImage &)> done)
{
    QPointer<QObject> target(receiver);
    QThreadPool::globalInstance()->start([target, path, box, done = std::move(done)] {
        const QImage image = loadNow(path, box);
        // the receiver is checked on its own thread, where it could be deleted
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [target, image, done] {
                if (target)
                    done(image);
            },
            Qt::QueuedConnection);
    });
}

} // namespace ScaledImageLoader
