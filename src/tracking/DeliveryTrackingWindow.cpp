/*
 * Makes a top-level window that is fixed in size and filled entirely by one web view, whose page
 * title becomes the window title. open() loads an address into it and brings it to the front.
 */
#include "tracking/DeliveryTrackingWindow.h"

#include <QVBoxLayout>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

DeliveryTrackingWindow::DeliveryTrackingWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_view(new QWebEngineView(this))
{
    setObjectName(u"deliveryTrackingWindow"_s);
    // With delete-on-close off, closing only hides the window, so the next open() reuses the same
    // view.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_view->setObjectName(u"deliveryBrowser"_s);
    m_view->setAccessibleName(u"배송조회"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFixedSize(Size);
    connect(m_view, &QWebEngineView::titleChanged, this, &QWidget::setWindowTitle);
}

void DeliveryTrackingWindow::open(const QUrl &address)
{
    m_view->load(address);
    show();
    raise();
    activateWindow();
}
