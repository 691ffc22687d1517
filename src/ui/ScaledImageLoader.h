#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>

// Decodes pictures scaled to fit a box on the thread pool: the JPEG decoder scales while it
// decodes, so a thumbnail of a large photo costs a fraction of a full decode. The result is
// handed to `done` on the thread of `receiver`, and dropped when `receiver` is gone by then.
namespace ScaledImageLoader {

// A null image for a file that cannot be read as a picture.
QImage loadNow(const QString &path, const QSize &box);
void load(QObject *receiver, const QString &path, const QSize &box, std::function<void(const QImage &)> done);

} // namespace ScaledImageLoader
