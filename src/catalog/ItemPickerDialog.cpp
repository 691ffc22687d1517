/*
 * Shows the lab's page of item pictures in a web view and returns the item the user clicks. After
 * each page load a script gives the pictures image1 to image6 click handlers that write a marked
 * console line; PickerPage catches that line, reads the picture's title and calls pick, which
 * stores it and accepts the dialog. showItems clears the selection and the loaded flag before
 * loading, so selectedItem stays empty and isPageLoaded false until the new page has finished and
 * been prepared.
 */
#include "catalog/ItemPickerDialog.h"

#include "catalog/LabPageUrl.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The page tells a click through a console line of its own.
const QString kClickMark = u"quillaro-item-picked:"_s;

class PickerPage : public QWebEnginePage
{
public:
    PickerPage(std::function<void(const QString &)> onPick, QObject *parent)
        : QWebEnginePage(parent), m_onPick(std::move(onPick))
    {
    }

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int,
                                  const QString &) override
    {
        // Console lines of the page's own scripts are ignored.
        if (!message.startsWith(kClickMark))
            return;
        // the title arrives as a JSON string
        const QJsonDocument doc = QJsonDocument::fromJson(u"["_s.toUtf8() + message.mid(kClickMark.size()).toUtf8() + "]");
        m_onPick(doc.isArray() ? doc.array().at(0).toString() : QString());
    }

private:
    std::function<void(const QString &)> m_onPick;
};

} // namespace

ItemPickerDialog::ItemPickerDialog(const QString &webBaseUrl, const QString &adscode, QWidget *parent)
    : QDialog(parent), m_webBaseUrl(webBaseUrl), m_adscode(adscode), m_view(new QWebEngineView(this))
{
    setObjectName(u"frmWebItemlist"_s);
    m_view->setObjectName(u"itemBrowser"_s);
    // The page is parented to the view and goes with it; its callback reaches the dialog through
    // pick.
    m_view->setPage(new PickerPage([this](const QString &item) { pick(item); }, m_view));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    resize(640, 520);
    // loadFinished also arrives for a failed load; handlers are attached and the page counts as
    // loaded either way.
    connect(m_view, &QWebEngineView::loadFinished, this, [this](bool) {
        attachClickHandlers();
        m_loaded = true;
        emit pageLoaded();
    });
}

QString ItemPickerDialog::caption(const QString &categoryA, const QString &categoryB, const QString &categoryC)
{
    // ("A", "B", "") gives "[A] -> [B]"; with a value C it adds " -> [C]".
    if (categoryC.isEmpty())
        return u'[' + categoryA + u"] -> ["_s + categoryB + u']';
    return u'[' + categoryA + u"] -> ["_s + categoryB + u"] -> ["_s + categoryC + u']';
}

QUrl ItemPickerDialog::pageUrl(const QString &webBaseUrl, const QString &categoryA, const QString &categoryB,
                               const QString &categoryC, const QString &adscode)
{
    // the lab's address has a blank before "&categoryC="; it travels with the kind, encoded
    return labPageUrl(webBaseUrl, u"/imagelist.asp"_s,
                      {{u"categorya"_s, categoryA},
                       {u"categoryb"_s, categoryB + u' '},
                       {u"categoryC"_s, categoryC},
                       {u"Adscode"_s, adscode}});
}

void ItemPickerDialog::showItems(const QString &categoryA, const QString &categoryB, const QString &categoryC)
{
    // The previous pick is cleared first, so a dialog reused for another kind never returns an
    // item of the last page.
    m_selected.clear();
    m_loaded = false;
    setWindowTitle(caption(categoryA, categoryB, categoryC));
    m_view->load(pageUrl(m_webBaseUrl, categoryA, categoryB, categoryC, m_adscode));
}

void ItemPickerDialog::attachClickHandlers()
{
    // Pages with fewer than six pictures simply lack the rest. Links to further pages load
    // a new page, which gets its handlers again.
    const QString script = uR"((function () {
  for (var i = 1; i <= 6; i++) {
    var e = document.getElementsByName('image' + i)[0] || document.getElementById('image' + i);
    if (!e || e.dataset.quillaroPick) continue;
    e.dataset.quillaroPick = '1';
    e.addEventListener('click', function () {
      console.log('%1' + JSON.stringify(this.title || this.getAttribute('title') || ''));
    });
  }
})();)"_s.arg(kClickMark);
    m_view->page()->runJavaScript(script);
}

void ItemPickerDialog::pick(const QString &item)
{
    m_selected = item;
    // Accepting closes the dialog with QDialog::Accepted right after the first click.
    accept();
}
