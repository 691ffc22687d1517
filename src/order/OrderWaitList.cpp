/*
 * Keeps the queued orders and one flat list of their file entries, which are linked to their order
 * only by a position field equal to the order's index plus one. Every change emits its before
 * signal first, then its after signal, then changed(), so listeners never see a half-made change.
 * Totals, set numbers and stale counts come from linear scans of the two lists.
 */
#include "order/OrderWaitList.h"

#include "catalog/CatalogMath.h"

OrderWaitList::OrderWaitList(QObject *parent) : QObject(parent) {}

QList<FileEntry> OrderWaitList::filesOf(int position) const
{
    QList<FileEntry> out;
    for (const FileEntry &f : m_files) {
        if (f.position == position)
            out << f;
    }
    return out;
}

int OrderWaitList::append(const WaitingOrder &order, QList<FileEntry> files)
{
    const int index = count();
    emit aboutToAppend(index);
    m_orders.append(order);
    // Pads or cuts the new row's option lines to the fixed slot count so every row has the same
    // slots.
    m_orders.last().optionLines.resize(WaitingOrder::OptionSlots);
    for (FileEntry &f : files) {
        // With two orders already queued, index is 2 and each new file gets position 3.
        f.position = qint16(index + 1);
        m_files.append(f);
    }
    emit appended(index);
    emit changed();
    return index;
}

void OrderWaitList::removeWaitingOrder(int index)
{
    if (index < 0 || index >= count())
        return;
    // Removing index 1 drops files at position 2 and moves position 3 down to 2.
    const int position = index + 1;
    emit aboutToRemove(index);
    m_orders.removeAt(index);
    QList<FileEntry> kept;
    kept.reserve(m_files.size());
    // Each entry is taken by value so its position can be lowered before it is kept.
    for (FileEntry f : std::as_const(m_files)) {
        if (f.position == position)
            continue;
        if (f.position > position)
            --f.position;
        kept.append(f);
    }
    m_files = kept;
    emit removed(index);
    emit changed();
}

void OrderWaitList::clear()
{
    emit aboutToReset();
    m_orders.clear();
    m_files.clear();
    emit reset();
    emit changed();
}

void OrderWaitList::restore(const QList<WaitingOrder> &orders, const QList<FileEntry> &files)
{
    emit aboutToReset();
    m_orders = orders;
    for (WaitingOrder &o : m_orders)
        o.optionLines.resize(WaitingOrder::OptionSlots);
    m_files.clear();
    for (const FileEntry &f : files) {
        // Entries pointing outside the restored orders (position 0, or 5 with four orders) are
        // dropped.
        if (f.position >= 1 && f.position <= m_orders.size())
            m_files.append(f);
    }
    emit reset();
    emit changed();
}

void OrderWaitList::setStaleMarks(const QList<bool> &marks)
{
    bool any = false;
    // Marks match entries by index; extra marks or unmatched entries are left alone.
    for (int i = 0; i < m_files.size() && i < marks.size(); ++i) {
        if (m_files[i].stale != marks[i]) {
            m_files[i].stale = marks[i];
            any = true;
        }
    }
    // Nothing is emitted when no mark actually changed.
    if (!any)
        return;
    emit filesMarked();
    emit changed();
}

qint64 OrderWaitList::totalAmount() const
{
    qint64 total = 0;
    for (const WaitingOrder &o : m_orders)
        total += CatalogMath::fromThousands(o.amount);
    return total;
}

int OrderWaitList::largestSetNumber() const
{
    int largest = 0;
    for (const WaitingOrder &o : m_orders)
        largest = qMax(largest, o.setNumber.toInt());
    return largest;
}

int OrderWaitList::staleFileCount(int position) const
{
    int n = 0;
    for (const FileEntry &f : m_files) {
        if (f.position == position && f.stale)
            ++n;
    }
    return n;
}

bool OrderWaitList::hasStaleFiles() const
{
    for (const FileEntry &f : m_files) {
        if (f.stale)
            return true;
    }
    return false;
}
