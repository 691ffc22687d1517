/*
 * Wraps the CUPS client calls the ledger uses for printing. Each call builds a fresh Destinations
 * list from the scheduler, looks up a printer by name or takes the default, and frees the list
 * when the call returns. ensurePaperForm compares a wanted paper size with the printer's media
 * list. printPdf submits a file as a job, with an optional media option. Failures come back as
 * empty strings, -1 or 0 rather than as exceptions.
 */
#include "ledger/PrintQueue.h"

#include <QFile>

#include <cups/cups.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace PrintQueue {

namespace {

// 50 hundredths of a millimetre is half a millimetre, applied to each of width and length.
constexpr int kSizeTolerance = 50;  // hundredths of a millimetre

// The destinations the scheduler knows, freed on scope exit.
class Destinations
{
public:
    // cupsGetDests2 fills the array and returns its count. The destructor hands the same pair back
    // to cupsFreeDests.
    Destinations() { m_count = cupsGetDests2(CUPS_HTTP_DEFAULT, &m_dests); }
    ~Destinations() { cupsFreeDests(m_count, m_dests); }
    // Copying is deleted, so the array is freed exactly once.
    Destinations(const Destinations &) = delete;
    Destinations &operator=(const Destinations &) = delete;

    cups_dest_t *find(const QString &name) const
    {
        // An empty name finds nothing here, which sends selectPrinter on to the default printer.
        if (name.isEmpty())
            return nullptr;
        return cupsGetDest(name.toUtf8().constData(), nullptr, m_count, m_dests);
    }
    // A null name asks cupsGetDest for the destination marked as the default.
    cups_dest_t *defaultDest() const { return cupsGetDest(nullptr, nullptr, m_count, m_dests); }
    QStringList names() const
    {
        QStringList out;
        // Entries with an instance name are skipped, leaving only the base queue names.
        for (int i = 0; i < m_count; ++i)
            if (!m_dests[i].instance)
                out << QString::fromUtf8(m_dests[i].name);
        return out;
    }

private:
    cups_dest_t *m_dests = nullptr;
    int m_count = 0;
};

} // namespace

QStringList printerNames()
{
    return Destinations().names();
}

QString defaultPrinter()
{
    const Destinations dests;
    const cups_dest_t *dest = dests.defaultDest();
    return dest ? QString::fromUtf8(dest->name) : QString();
}

QString selectPrinter(const QString &wanted)
{
    const Destinations dests;
    // The wanted name is trimmed first, so stray spaces from settings still match.
    if (const cups_dest_t *dest = dests.find(wanted.trimmed()))
        return QString::fromUtf8(dest->name);
    const cups_dest_t *dest = dests.defaultDest();
    return dest ? QString::fromUtf8(dest->name) : QString();
}

int ensurePaperForm(const QString &printer, const QString &formName, int width, int height)
{
    Q_UNUSED(formName);
    const Destinations dests;
    cups_dest_t *dest = dests.find(printer);
    if (!dest)
        return -1;
    cups_dinfo_t *info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    if (!info)
        return -1;
    // The caller gives thousandths of a millimetre and CUPS gives hundredths. For example, 210000
    // × 297000 becomes 21000 × 29700.
    const int wanted[2] = {width / 10, height / 10};  // CUPS counts hundredths
    int position = -1;
    const int count = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT);
    // The loop stops at the first match, and the position is 1-based: a match at index 0 returns
    // 1.
    for (int i = 0; i < count && position < 0; ++i) {
        cups_size_t size{};
        // A size that cannot be read is skipped rather than ending the search.
        if (!cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size))
            continue;
        if (std::abs(size.width - wanted[0]) <= kSizeTolerance && std::abs(size.length - wanted[1]) <= kSizeTolerance)
            position = i + 1;
    }
    // The info is freed on both the found and the not-found path; only the early returns above
    // skip it, and they return before it is allocated.
    cupsFreeDestInfo(info);
    return position;
}

int printPdf(const QString &printer, const QString &path, const QString &title, const QString &media, QString *error)
{
    cups_option_t *options = nullptr;
    int optionCount = 0;
    // Without a media name no option is sent, and the printer uses its own paper default.
    if (!media.isEmpty())
        optionCount = cupsAddOption("media", media.toUtf8().constData(), optionCount, &options);
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(),
                                   QFile::encodeName(path).constData(), title.toUtf8().constData(), optionCount,
                                   options);
    cupsFreeOptions(optionCount, options);
    // The CUPS error text is copied only on failure and only when the caller asked for it.
    if (job <= 0 && error)
        *error = QString::fromUtf8(cupsLastErrorString());
    return job > 0 ? job : 0;
}

} // namespace PrintQueue
