/*
 * Shows the JPEG pictures of one folder as a single scrolling row of icons in natural name order.
 * Each picture is read already scaled to fit the thumbnail size.
 */
#include "tracking/OrderThumbsWidget.h"

#include <QCollator>
#include <QDir>
#include <QImageReader>
#include <QPixmap>

using namespace Qt::StringLiterals;

OrderThumbsWidget::OrderThumbsWidget(QWidget *parent) : QListWidget(parent)
{
    setObjectName(u"thumbnailStrip"_s);
    setAccessibleName(u"썸네일"_s);
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setIconSize(ThumbnailSize);
    // Each cell is the thumbnail plus 24 by 36 pixels, e.g. 144 x 126 for 120 x 90, leaving room
    // for the name.
    setGridSize(ThumbnailSize + QSize(24, 36));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void OrderThumbsWidget::showFolder(const QString &folder)
{
    clear();
    m_folder = folder;
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    dir.setNameFilters({u"*.jpg"_s});   // without CaseSensitive: .JPG too
    dir.setFilter(QDir::Files);
    QStringList names = dir.entryList();
    QCollator collator;
    collator.setNumericMode(true);
    // Numeric collation puts "2.jpg" before "10.jpg".
    std::sort(names.begin(), names.end(), collator);
    for (const QString &name : std::as_const(names)) {
        QImageReader reader(dir.filePath(name));
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        // Scaling during the read keeps the aspect ratio. An unknown size leaves the full image,
        // and a failed read gives an empty icon.
        if (size.isValid())
            reader.setScaledSize(size.scaled(ThumbnailSize, Qt::KeepAspectRatio));
        auto *item = new QListWidgetItem(QIcon(QPixmap::fromImage(reader.read())), name, this);
        item->setToolTip(name);
        item->setData(Qt::AccessibleTextRole, name);
    }
}
