/*
 * Builds the UTF-8 text for what() on first use and caches it.
 */
#include "db/DbError.h"

const char *DbError::what() const noexcept
{
    if (m_what.isEmpty())
        m_what = m_description.toUtf8();
    return m_what.constData();
}
