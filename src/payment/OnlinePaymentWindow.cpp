/*
 * Runs one online payment attempt in a browser window. start opens the flow's start page; fillStep
 * retries every 100 ms until a script has written every form step; then a single-shot poll every
 * 500 ms reads the result page's fields, and PaymentPoll decides what happens. handle acts on that
 * decision, and record writes an approved payment through PaymentRecorder, keeping it in
 * PendingPayments when the record fails. start and stop both bump m_generation, so answers from an
 * earlier attempt's scripts are dropped.
 */
#include "payment/OnlinePaymentWindow.h"

#include "core/AppContext.h"
#include "core/AppSettings.h"
#include "core/Prompter.h"
#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "payment/PaymentRecorder.h"
#include "ui/BrowserWindow.h"
#include "ui/WindowHelpers.h"

#include <QDateTime>
#include <QEvent>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Writes the steps in order and answers "" when all are written, else what it waits for.
QString fillScript(const QList<PaymentExchange::FormStep> &steps)
{
    // Each step becomes an object of kind, name and value: "title" sets the document title, "text"
    // sets an element's inner text by id, and anything else sets a named form field's attribute
    // and value.
    QJsonArray list;
    for (const PaymentExchange::FormStep &s : steps) {
        const QString kind = s.kind == PaymentExchange::FormStep::Title       ? u"title"_s
                           : s.kind == PaymentExchange::FormStep::InnerText ? u"text"_s
                                                                            : u"field"_s;
        list.append(QJsonObject{{u"kind"_s, kind}, {u"name"_s, s.name}, {u"value"_s, s.value}});
    }
    // The script answers "#loading" until the page is complete, the name of the first element it
    // cannot find, or "" once every step is written. For example, a missing field named x answers
    // "x" and fillStep tries again.
    return u"(function(steps){if(document.readyState!=='complete')return '#loading';"
           u"for(var i=0;i<steps.length;i++){var s=steps[i];"
           u"if(s.kind==='title'){document.title=s.value;continue;}"
           u"if(s.kind==='text'){var t=document.getElementById(s.name);if(!t)return s.name;t.innerText=s.value;continue;}"
           u"var f=document.getElementsByName(s.name)[0];if(f===undefined)return s.name;"
           u"f.setAttribute('value',s.value);f.value=s.value;}"
           u"return '';})("_s
        + QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)) + u')';
}

QString pathOf(const QUrl &url)
{
    return url.path();
}

} // namespace

OnlinePaymentWindow::OnlinePaymentWindow(AppContext &context, PaymentFlow flow, QWidget *owner)
    : QObject(owner), m_context(context), m_flow(flow), m_owner(owner), m_decider(flow, context.settings.webBaseUrl())
{
    // Single-shot so each tick is restarted only after its asynchronous script answer is handled;
    // ticks never overlap.
    m_poll.setSingleShot(true);
    m_poll.setInterval(PollMilliseconds);
    connect(&m_poll, &QTimer::timeout, this, &OnlinePaymentWindow::pollTick);
}

OnlinePaymentWindow::~OnlinePaymentWindow()
{
    stop();
}

BrowserWindow *OnlinePaymentWindow::window() const
{
    return m_window;
}

bool OnlinePaymentWindow::anyWindowShows(const QString &title)
{
    for (BrowserWindow *window : BrowserWindow::openWindows())
        if (window->page()->title() == title)
            return true;
    return false;
}

void OnlinePaymentWindow::start(const PendingPayment &payment)
{
    // stop closes a window from an earlier attempt, and the extra increment makes this attempt's
    // generation the only one whose answers are accepted.
    stop();
    ++m_generation;
    m_payment = payment;
    // A fresh decider so no state from an earlier attempt carries into this one.
    m_decider = PaymentPoll(m_flow, m_context.settings.webBaseUrl());
    m_filled = false;
    m_filling = true;
    m_closeDeferred = false;

    auto *window = new BrowserWindow(m_owner);
    window->setObjectName(u"paymentWindow"_s);
    window->setFixedWindowSize(WindowSize);
    // The window is placed at the top-left of the owner's screen, or of the primary screen when
    // there is no owner.
    if (QScreen *screen = m_owner ? m_owner->screen() : QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().topLeft());
    window->load(QUrl(m_context.settings.webBaseUrl()
                      + PaymentExchange::startPath(m_flow, m_payment.amount)));
    // The filter lets eventFilter hold back a close while the result page is still unread.
    window->installEventFilter(this);
    window->show();
    setTopMost(window, true);
    window->raise();
    m_window = window;
    // The first fill try comes after 100 ms; fillStep reschedules itself until it succeeds or the
    // window is lost.
    QTimer::singleShot(FillRetryMilliseconds, this, &OnlinePaymentWindow::fillStep);
}

void OnlinePaymentWindow::stop()
{
    // Bumping the generation makes every pending script callback return without acting.
    ++m_generation;
    m_poll.stop();
    m_filling = false;
    if (m_window) {
        // The filter is removed before closing so this close is never deferred.
        m_window->removeEventFilter(this);
        m_window->close();
    }
    m_window = nullptr;
}

bool OnlinePaymentWindow::eventFilter(QObject *watched, QEvent *event)
{
    // closing the window in the moment between the gateway's approval and the next poll would
    // lose the result: the close waits for the poll, which reads and records it now
    if (event->type() == QEvent::Close && watched == m_window && !m_closeDeferred && m_poll.isActive()
        && m_decider.isResultPage(m_window->url().toString())) {
        m_closeDeferred = true;
        event->ignore();
        m_poll.stop();
        // Polls at once instead of waiting up to 500 ms; handle then closes the window, because
        // m_closeDeferred is set.
        QTimer::singleShot(0, this, &OnlinePaymentWindow::pollTick);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QString OnlinePaymentWindow::pageUrl() const
{
    return m_window ? m_window->url().toString() : QString();
}

// Creating and filling the window is retried until it works; only losing the window ends it.
void OnlinePaymentWindow::fillStep()
{
    // stop or a successful fill clears m_filling, which ends the chain of retries.
    if (!m_filling)
        return;
    // The window was destroyed (the QPointer is null) before filling ended, so the attempt ends
    // without a result.
    if (!m_window) {
        m_filling = false;
        emit attemptEnded();
        return;
    }
    const auto retry = [this] { QTimer::singleShot(FillRetryMilliseconds, this, &OnlinePaymentWindow::fillStep); };
    if (m_window->isLoading()) {
        retry();
        return;
    }
    // the point charge's cart leads on to its form page
    const QString form = PaymentExchange::formPath(m_flow);
    // For a flow with a form path, filling waits until the window has moved on to that path,
    // compared without regard to case.
    if (!form.isEmpty() && pathOf(m_window->url()).compare(form, Qt::CaseInsensitive) != 0) {
        retry();
        return;
    }
    const int generation = m_generation;
    m_window->runScript(fillScript(PaymentExchange::formSteps(m_flow, m_context.user, m_payment.amount)),
                        [this, generation, retry](const QVariant &answer) {
                            // An answer from an earlier attempt, or one arriving after filling
                            // ended, is ignored.
                            if (generation != m_generation || !m_filling)
                                return;
                            // Only a valid empty string means every step was written; an invalid
                            // answer from a failed script retries like a missing field.
                            if (answer.toString().isEmpty() && answer.isValid()) {
                                m_filling = false;
                                m_filled = true;
                                // Polling starts only once the form is filled, so m_filled is true
                                // for every poll of a live window.
                                m_poll.start();
                                return;
                            }
                            retry();
                        });
}

void OnlinePaymentWindow::pollTick()
{
    m_poll.stop();
    // An order payment's window stops staying on top once polling begins.
    if (m_flow == PaymentFlow::Order && m_window)
        setTopMost(m_window, false);
    // A hidden or lost window still gets a decision, with no page read, so the decider can end the
    // attempt.
    if (!m_window || !m_window->isVisible()) {
        handle(m_decider.decide(false, m_filled, {}));
        return;
    }

    // the payment window first; a point charge's result may show in another browser window
    QList<BrowserWindow *> candidates{m_window.data()};
    // Other open windows count only for a point charge, and only when they are already on a result
    // page.
    if (m_flow == PaymentFlow::PointCharge)
        for (BrowserWindow *other : BrowserWindow::openWindows())
            if (other != m_window && m_decider.isResultPage(other->url().toString()))
                candidates.append(other);
    BrowserWindow *showing = nullptr;
    // The first candidate on a result page that has finished loading is read, so the payment
    // window wins when both qualify.
    for (BrowserWindow *w : std::as_const(candidates))
        if (!showing && m_decider.isResultPage(w->url().toString()) && !w->isLoading())
            showing = w;
    if (!showing) {
        // No finished result page yet: poll again in 500 ms.
        m_poll.start();
        return;
    }
    const int generation = m_generation;
    showing->runScript(PageScript::readFields(PaymentExchange::resultFieldNames(m_flow)),
                       [this, generation](const QVariant &answer) {
                           if (generation != m_generation)
                               return;
                           const QVariantMap read = answer.toMap();
                           PaymentPageState page;
                           // Keys beginning with "_" carry page data such as the URL, not form
                           // fields, and are left out of the field map.
                           page.url = read.value(u"_url"_s).toString();
                           for (auto it = read.begin(); it != read.end(); ++it)
                               if (!it.key().startsWith(u'_'))
                                   page.fields.insert(it.key(), it.value().toString());
                           // Whether the window still exists is passed in, because it may have
                           // been destroyed while the script ran.
                           handle(m_decider.decide(bool(m_window), m_filled, {page}));
                       });
}

void OnlinePaymentWindow::handle(const PaymentPoll::Decision &decision)
{
    using Action = PaymentPoll::Action;
    switch (decision.action) {
    case Action::Wait:
        // The single-shot timer is restarted for the next tick.
        m_poll.start();
        break;
    case Action::WindowLost:
        m_poll.stop();
        // The pointer is dropped without closing, since the window is already gone or hidden.
        m_window = nullptr;
        emit attemptEnded();
        return;
    case Action::Refused:
        m_poll.stop();
        m_context.prompter.information(QString(), PaymentExchange::failedText());
        emit refused();
        // Only the order flow ends the attempt here; the other flows' dialogs close on refused.
        if (m_flow == PaymentFlow::Order)
            emit attemptEnded();
        break;
    case Action::UnknownMethod:
        // told once; the window stays for the user to close
        if (decision.tell)
            m_context.prompter.information(QString(), PaymentExchange::unknownMethodText(decision.result.payMethod));
        m_poll.start();
        break;
    case Action::Record:
        m_poll.stop();
        record(decision.result);
        break;
    }
    // a close the user asked for while the result was unread happens now
    if (m_closeDeferred && m_window)
        m_window->close();
}

void OnlinePaymentWindow::record(const GatewayResult &result)
{
    PendingPayment payment = m_payment;
    payment.result = result;
    // The taken time is local time as text, kept with the payment even if its record fails.
    payment.takenAt = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    PaymentRecorder recorder(m_context.db);
    const PaymentRecorder::Outcome outcome = recordPayment(recorder, payment, false);
    if (outcome.ok) {
        m_context.prompter.information(QString(), PaymentExchange::successText());
        emit recorded(outcome.uids, result);
        return;
    }
    if (outcome.error)
        m_context.db.reportError(*outcome.error);
    PendingPayments store;
    // Whether keeping worked is passed to the warning text, so the user learns if the payment was
    // saved for a later record.
    const bool kept = store.keep(payment);
    m_context.prompter.warning(QString(), PaymentExchange::takenNotRecordedText(result, payment.amount, kept));
    // takenNotRecorded is emitted whether or not the payment could be kept.
    emit takenNotRecorded(result);
}
