#pragma once

#include "core/SecretStore.h"

#include <QHash>

// A secret store in memory; "absent" stands for a system without one.
class FakeSecretStore : public SecretStore
{
public:
    explicit FakeSecretStore(bool present) : m_present(present) {}
    std::optional<QString> read(const QString &key) override
    {
        if (!m_present)
            return std::nullopt;
        return secrets.value(key);
    }
    bool write(const QString &key, const QString &value) override
    {
        if (!m_present)
            return false;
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
