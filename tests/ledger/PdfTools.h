#pragma once
// Reads printed pages the way a person checks them: the text of a PDF (pdftotext), a page as a
// picture (pdftoppm) and the bar codes on it (zbarimg).

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <ostream>

using namespace Qt::StringLiterals;

static inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace pdftest {

inline bool haveTool(const QString &name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

inline QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(60000);
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text in reading layout; pages are separated by form feeds. Qt's PDF writer maps the
// Nanum fonts' blank glyph back to U+0001 (the fonts give control characters the blank's
// glyph): read it as the blank it is.
inline QString text(const QString &pdf)
{
    return run(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s}).replace(QChar(1), QChar(u' '));
}

inline int pageCount(const QString &pdf)
{
    const QString info = run(u"pdfinfo"_s, {pdf});
    for (const QString &line : info.split(u'\n'))
        if (line.startsWith(u"Pages:"_s))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// The bar codes zbarimg finds on page `page` rendered at `dpi`, as "TYPE:data" lines.
inline QStringList barcodes(const QString &pdf, const QString &workDir, int page = 1, int dpi = 200)
{
    const QString prefix = QDir(workDir).filePath(u"page"_s);
    run(u"pdftoppm"_s, {u"-png"_s, u"-r"_s, QString::number(dpi), u"-f"_s, QString::number(page), u"-l"_s,
                        QString::number(page), u"-singlefile"_s, pdf, prefix});
    const QString out = run(u"zbarimg"_s, {u"--quiet"_s, prefix + u".png"_s});
    QStringList codes;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts))
        codes << line.trimmed();
    return codes;
}

// Text runs in the PDF may break words differently; compare without blanks.
inline QString squeezed(QString text)
{
    text.remove(u' ');
    text.remove(u'\n');
    text.remove(u'\f');
    return text;
}

} // namespace pdftest
