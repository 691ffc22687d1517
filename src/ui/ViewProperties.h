#pragma once

#include "ui/ViewIcons.h"

#include <QString>
#include <QVariant>
#include <QWidget>

// The three properties the main window sets on a view before showing it: `meName` (the view's
// key), `meIcon` (index in the main window's image list) and `meCaption` (window title).
namespace ViewProperties {

inline void set(QWidget *view, const QString &name, int icon, const QString &caption)
{
    view->setProperty("meName", name);
    view->setProperty("meIcon", icon);
    view->setProperty("meCaption", caption);
}

// The view's title and icon from the properties; views call it when they load.
inline void apply(QWidget *view)
{
    const QVariant caption = view->property("meCaption");
    if (caption.isValid())
        view->setWindowTitle(caption.toString());
    const QVariant icon = view->property("meIcon");
    if (icon.isValid())
        view->setWindowIcon(ViewIcons::icon(icon.toInt()));
}

} // namespace ViewProperties
