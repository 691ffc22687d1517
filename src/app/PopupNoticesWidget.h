#pragma once

#include <QWebEngineView>

// One of the main window's pop-up browsers: kept out of sight, it loads a pop-up page of the lab,
// and the window that page opens becomes a notice window of its own, owned by `owner`.
class PopupNoticesWidget : public QWebEngineView
{
    Q_OBJECT
public:
    // Where the browsers sit: outside the visible part of the main window.
    static constexpr QPoint OffScreen{-100, -100};

    PopupNoticesWidget(QWidget *owner);
};
