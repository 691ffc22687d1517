#pragma once

#include "transmit/cDirItem.h"

#include <QHash>
#include <QList>

// A directory listing keyed by file name, in the server's order.
class cDirList
{
public:
    int Count() const { return int(m_items.size()); }
    // By position from 1; nullptr outside 1..Count().
    const cDirItem *Item(int index) const;
    // By file name (exact); nullptr when there is none.
    const cDirItem *Item(const QString &fileName) const;
    // False (and nothing added) when the name is already in the list.
    bool add(const cDirItem &item);

    QList<cDirItem>::const_iterator begin() const { return m_items.cbegin(); }
    QList<cDirItem>::const_iterator end() const { return m_items.cend(); }

private:
    QList<cDirItem> m_items;
    QHash<QString, qsizetype> m_index;
};
