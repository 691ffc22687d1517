#pragma once

#include "core/SecretStore.h"

#include <QHash>

// A secret store in memory; "absent" stands for a system without one. With failWrites it answers
// reads but cannot keep anything, and like the real store counts as absent after a failure.
class FakeSecretStore : public SecretStore
{
public:
    explicit FakeSecretStore(bool present) : m_present(present) {}
    bool failWrites = false;
    int writes = 0;
    std::optional<QString> read(const QString &key) override
    {
        if (!m_present)
            return std::nullopt;
        return secrets.value(key);
    }
    bool write(const QString &key, const QString &value) override
    {
        ++writes;
        if (!m_present)
            return false;
        if (failWrites) {
            m_present = false;
            return false;
        }
        if (value.isEmpty())
            secrets.remove(key);
        else
            secrets.insert(key, value);
        return true;
    }
    QHash<QString, QString> secrets;

private:
    bool m_present;
};
