/*
 * A Prompter for tests. Every call is recorded as a Message holding its kind, title and text, in
 * call order. The three question kinds (yesNo, warningYesNo, okCancel) share one answers queue.
 * Tests queue answers before the code under test asks, then read messages or texts(). clear()
 * empties only the record and leaves any queued answers in place.
 */
#pragma once

#include "core/Prompter.h"

#include <QList>
#include <QQueue>
#include <QStringList>

// Keeps every message and answers questions from a queue (yes/ok when the queue is empty).
class RecordingPrompter : public Prompter
{
public:
    struct Message
    {
        QString kind;  // "information", "warning", "error", "yesNo", "okCancel", "message", "warningYesNo"
        QString title;
        QString text;
    };

    void information(const QString &title, const QString &text) override { record(u"information", title, text); }
    void warning(const QString &title, const QString &text) override { record(u"warning", title, text); }
    void error(const QString &title, const QString &text) override { record(u"error", title, text); }
    bool yesNo(const QString &title, const QString &text) override
    {
        record(u"yesNo", title, text);
        // An empty queue answers true without dequeuing. Otherwise the next queued answer is used
        // up, so answers go out in the order questions are asked, whatever their kind.
        return answers.isEmpty() || answers.dequeue();
    }
    bool warningYesNo(const QString &title, const QString &text) override
    {
        record(u"warningYesNo", title, text);
        return answers.isEmpty() || answers.dequeue();
    }
    bool okCancel(const QString &title, const QString &text) override
    {
        record(u"okCancel", title, text);
        return answers.isEmpty() || answers.dequeue();
    }

    void message(const QString &title, const QString &text) override { record(u"message", title, text); }

    QStringList texts() const
    {
        QStringList out;
        for (const Message &m : messages)
            out << m.text;
        return out;
    }
    void clear() { messages.clear(); }

    QList<Message> messages;
    QQueue<bool> answers;

private:
    void record(const char16_t *kind, const QString &title, const QString &text)
    {
        messages.append({QString::fromUtf16(kind), title, text});
    }
};
