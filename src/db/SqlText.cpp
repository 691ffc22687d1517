#include "db/SqlText.h"

using namespace Qt::StringLiterals;

QString sqlQuote(const QString &value)
{
    QString quoted = value;
    quoted.replace(u'\'', u"''"_s);
    return u'\'' + quoted + u'\'';
}

QString sqlNumber(qint64 value)
{
    return QString::number(value);
}

QString sqlNumber(int value)
{
    return QString::number(value);
}

QString sqlNumber(double value)
{
    // shortest text that reads back as the same double; never exponent-free garbage like "1e+06"
    // for whole amounts, which the server would still parse but a reader would not expect
    if (value == static_cast<double>(static_cast<qint64>(value)) && qAbs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

bool isSqlIdentifier(const QString &name)
{
    if (name.isEmpty())
        return false;
    const QStringList parts = name.split(u'.');
    for (const QString &part : parts) {
        QStringView p(part);
        if (p.size() >= 2 && p.front() == u'[' && p.back() == u']')
            p = p.mid(1, p.size() - 2);
        if (p.isEmpty())
            return false;
        for (qsizetype i = 0; i < p.size(); ++i) {
            const QChar c = p[i];
            const bool ok = c == u'_' || c == u'#' || c == u'@' || (c.isLetterOrNumber() && (i > 0 || !c.isDigit()));
            if (!ok)
                return false;
        }
    }
    return true;
}
