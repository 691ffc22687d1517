/*
 * Keeps entries in server order in a list, with a hash from file name to list position. Because
 * add refuses duplicate names, each hashed position stays valid, and Item(index) maps positions
 * 1..Count() onto the list.
 */
#include "transmit/cDirList.h"

const cDirItem *cDirList::Item(int index) const
{
    return index >= 1 && index <= Count() ? &m_items.at(index - 1) : nullptr;
}

const cDirItem *cDirList::Item(const QString &fileName) const
{
    const auto it = m_index.constFind(fileName);
    return it == m_index.cend() ? nullptr : &m_items.at(*it);
}

bool cDirList::add(const cDirItem &item)
{
    if (m_index.contains(item.FileName))
        return false;
    m_index.insert(item.FileName, m_items.size());
    m_items.append(item);
    return true;
}
