/*
 * Shows a horizontal strip of file thumbnails and loads each one lazily. A private list model
 * keeps the paths and, per row, a cache of finished pixmaps. The view asks the model for a row's
 * decoration only when that cell is painted. That request starts a background load, and the cell
 * shows a framed placeholder until the result arrives and the model reports the row changed. The
 * strip is a thin wrapper: it forwards setFiles, files and the loaded count to the model, and
 * turns a change of current row into fileChosen.
 */
#include "ui/ThumbnailStrip.h"

#include "ui/ScaledImageLoader.h"

#include <QAbstractListModel>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSet>

// Holds three pieces of state per row set: the paths, the finished pixmaps keyed by row, and the
// rows already sent for loading. A generation counter ties each pending load to the list it was
// started for.
class ThumbnailStrip::Model : public QAbstractListModel
{
public:
    Model(QSize thumb, QObject *parent) : QAbstractListModel(parent), m_thumb(thumb)
    {
        // The placeholder is a transparent pixmap of thumbnail size with a grey 1-pixel frame. The
        // rectangle is shrunk by one at the right and bottom because a 1-pixel pen draws one pixel
        // past a rectangle's width and height.
        m_placeholder = QPixmap(thumb);
        m_placeholder.fill(Qt::transparent);
        QPainter p(&m_placeholder);
        p.setPen(QColor(160, 160, 160));
        p.drawRect(m_placeholder.rect().adjusted(0, 0, -1, -1));
    }

    void setFiles(const QStringList &paths)
    {
        beginResetModel();
        m_paths = paths;
        m_images.clear();
        m_requested.clear();
        // Loads still running for the previous list check this counter when they finish. After the
        // bump they no longer match, so they are discarded instead of filling a row that now names
        // a different file.
        ++m_generation;
        endResetModel();
    }
    const QStringList &files() const { return m_paths; }
    // Counts every row that has finished, including files that could not be read and were given
    // the placeholder.
    int loaded() const { return int(m_images.size()); }

    // A flat list: only the invisible root has children.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(m_paths.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_paths.size())
            return {};
        const QString &path = m_paths[index.row()];
        switch (role) {
        case Qt::DisplayRole:
            return QFileInfo(path).fileName();
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole:
            return path;
        case Qt::DecorationRole: {
            // Once a load has finished, the stored pixmap is returned and no new load is started
            // for the row.
            const auto it = m_images.constFind(index.row());
            if (it != m_images.constEnd())
                return *it;
            // asked only for cells in view: this is where the thumbnail is made
            const_cast<Model *>(this)->request(index.row());
            return m_placeholder;
        }
        default:
            return {};
        }
    }

private:
    void request(int row)
    {
        // A row is sent for loading at most once per list. Repeated paints before the result
        // arrives return early, and the row stays in the set after it loads.
        if (m_requested.contains(row))
            return;
        m_requested.insert(row);
        // Captured by value so the callback can tell whether setFiles ran while the picture was
        // loading.
        const int generation = m_generation;
        // The model is the receiver, so the callback runs on the model's thread and is dropped if
        // the model is destroyed first.
        ScaledImageLoader::load(this, m_paths[row], m_thumb, [this, row, generation](const QImage &image) {
            if (generation != m_generation)
                return;
            // A picture that could not be read stores the placeholder, so the row counts as loaded
            // and is not requested again.
            m_images.insert(row, image.isNull() ? m_placeholder : QPixmap::fromImage(image));
            const QModelIndex i = index(row);
            // Only the decoration role is reported, so the view repaints just this cell's image
            // and keeps the text as it is.
            emit dataChanged(i, i, {Qt::DecorationRole});
        });
    }

    QSize m_thumb;
    QPixmap m_placeholder;
    QStringList m_paths;
    QHash<int, QPixmap> m_images;
    QSet<int> m_requested;
    int m_generation = 0;
};

// Sets up a single-row, non-wrapping icon view whose cells all have the same size, so the view can
// lay them out without asking every row.
ThumbnailStrip::ThumbnailStrip(QWidget *parent) : QListView(parent), m_model(new Model(m_thumb, this))
{
    setObjectName(QStringLiteral("thumbnailStrip"));
    setAccessibleName(QStringLiteral("썸네일 목록"));
    setModel(m_model);
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setIconSize(m_thumb);
    // With the default 120 x 90 thumbnail the grid cell is 136 x 118. The extra 28 pixels of
    // height hold the file name under the image.
    setGridSize(m_thumb + QSize(16, 28));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // For 90-pixel thumbnails the strip is 146 pixels high, 28 more than a grid cell.
    setFixedHeight(m_thumb.height() + 56);
    // The current index moves on both clicks and keyboard steps. value() yields an empty path if
    // the row is past the end of the list.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (current.isValid())
            emit fileChosen(m_model->files().value(current.row()));
    });
}

void ThumbnailStrip::setFiles(const QStringList &paths)
{
    m_model->setFiles(paths);
}

QStringList ThumbnailStrip::files() const
{
    return m_model->files();
}

int ThumbnailStrip::loadedCount() const
{
    // The same count as the model's finished rows, including unreadable files.
    return m_model->loaded();
}
