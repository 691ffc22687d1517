/*
 * Secrets are read and written in the system keychain through QtKeychain jobs under one service
 * name. Without QUILLARO_HAVE_KEYCHAIN, every read gives nullopt and every write returns false.
 * prefetch starts a read job whose finished handler fills a per-key shared Answer cached in
 * m_reads, and read waits up to AnswerLimitMs for that Answer. Writes and deletes wait the same
 * limit, and on success they replace the cached Answer with the new value. Any timeout or store
 * error sets m_unavailable, and from then on this object starts no more jobs.
 */
#include "ui/KeychainSecretStore.h"

#ifdef QUILLARO_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#endif

#include <QEventLoop>
#include <QTimer>

KeychainSecretStore::KeychainSecretStore(const QString &service) : m_service(service) {}

KeychainSecretStore::~KeychainSecretStore() = default;

#ifdef QUILLARO_HAVE_KEYCHAIN
namespace {

// These errors mean the store itself cannot be used, unlike EntryNotFound, which only means the
// key is missing.
bool storeMissing(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented
        || error == QKeychain::OtherError || error == QKeychain::AccessDeniedByUser || error == QKeychain::AccessDenied;
}

template <typename JobType>
JobType *newJob(const QString &service, const QString &key)
{
    auto *job = new JobType(service);
    job->setAutoDelete(true);  // also when nobody waits for it any more
    job->setInsecureFallback(false);  // never a clear-text copy
    job->setKey(key);
    return job;
}

// Lets events run until `done` or the limit; true when done.
bool waitBriefly(const std::function<bool()> &done, QKeychain::Job *job)
{
    if (done())
        return true;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer::singleShot(KeychainSecretStore::AnswerLimitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

} // namespace
#endif

void KeychainSecretStore::prefetch(const QString &key)
{
#ifdef QUILLARO_HAVE_KEYCHAIN
    // A key asked for before is not read again; its cached Answer is reused, finished or not.
    if (m_unavailable || m_reads.contains(key))
        return;
    auto answer = std::make_shared<Answer>();
    m_reads.insert(key, answer);
    auto *job = newJob<QKeychain::ReadPasswordJob>(m_service, key);
    // The Answer is shared between this handler and m_reads, so clearing the cache does not free
    // it under a running job. The m_context context drops the handler when the store object is
    // destroyed.
    QObject::connect(job, &QKeychain::Job::finished, &m_context, [answer, job] {
        answer->done = true;
        // Store errors and any error not listed mark the store as missing, while EntryNotFound
        // becomes an empty string.
        if (storeMissing(job->error()))
            answer->storeMissing = true;
        else if (job->error() == QKeychain::EntryNotFound)
            answer->value = QString();
        else if (job->error() == QKeychain::NoError)
            answer->value = job->textData();
        else
            answer->storeMissing = true;
    });
    job->start();
#else
    Q_UNUSED(key);
#endif
}

std::optional<QString> KeychainSecretStore::read(const QString &key)
{
#ifdef QUILLARO_HAVE_KEYCHAIN
    if (m_unavailable)
        return std::nullopt;
    prefetch(key);
    // prefetch has inserted the key because m_unavailable was false, so answer is not null here.
    const std::shared_ptr<Answer> answer = m_reads.value(key);
    if (!answer->done) {
        QEventLoop loop;
        QTimer::singleShot(AnswerLimitMs, &loop, &QEventLoop::quit);
        QTimer poll;
        // The loop ends at the limit or at the first 5 ms poll that finds the answer done. For
        // example, a job that answers after 12 ms is noticed at about 15 ms.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (answer->done)
                loop.quit();
        });
        poll.start(5);
        loop.exec();
    }
    // An unanswered read counts as a missing store, just as a store error does.
    if (!answer->done || answer->storeMissing) {
        m_unavailable = true;
        m_reads.clear();
        return std::nullopt;
    }
    return answer->value;
#else
    Q_UNUSED(key);
    return std::nullopt;
#endif
}

bool KeychainSecretStore::write(const QString &key, const QString &value)
{
#ifdef QUILLARO_HAVE_KEYCHAIN
    if (m_unavailable)
        return false;
    QKeychain::Job *job = nullptr;
    // An empty value deletes the entry instead of storing an empty secret.
    if (value.isEmpty()) {
        job = newJob<QKeychain::DeletePasswordJob>(m_service, key);
    } else {
        auto *writeJob = newJob<QKeychain::WritePasswordJob>(m_service, key);
        writeJob->setTextData(value);
        job = writeJob;
    }
    bool done = false;
    QKeychain::Error error = QKeychain::NoError;
    // The handler writes into this function's locals, so on timeout it is disconnected below
    // before those locals go out of scope.
    QObject::connect(job, &QKeychain::Job::finished, &m_context, [&done, &error, job] {
        done = true;
        error = job->error();
    });
    job->start();
    if (!waitBriefly([&done] { return done; }, job)) {
        // the job lives on and deletes itself; what it finds no longer matters here
        QObject::disconnect(job, nullptr, &m_context, nullptr);
        m_unavailable = true;
        return false;
    }
    // Deleting an entry that does not exist counts as success.
    const bool ok = error == QKeychain::NoError || (value.isEmpty() && error == QKeychain::EntryNotFound);
    if (!ok) {
        m_unavailable = true;
        return false;
    }
    // The cache is updated so a later read returns the written value without a job; an empty value
    // is cached as "", which matches a missing entry.
    auto answer = std::make_shared<Answer>();
    answer->done = true;
    answer->value = value;
    m_reads.insert(key, answer);
    return true;
#else
    Q_UNUSED(key);
    Q_UNUSED(value);
    return false;
#endif
}
