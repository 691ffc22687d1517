/*
 * Builds a screen that shows only a view's icon, its caption and a fixed Korean line saying the
 * screen is being prepared. The notice helper makes that block once per screen, with the icon at
 * 48 by 48 and the caption in 16-point bold. The block goes either into a plain widget for a child
 * window or into a modal dialog with a single close button.
 */
#include "app/PlaceholderView.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QWidget *notice(const QString &caption, const QIcon &icon, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *picture = new QLabel(box);
    picture->setPixmap(icon.pixmap(48, 48));
    picture->setAlignment(Qt::AlignCenter);
    auto *title = new QLabel(caption, box);
    // The object name lets the caption label be found by name, for example with findChild.
    title->setObjectName(u"placeholderCaption"_s);
    QFont font = title->font();
    font.setPointSize(16);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    auto *text = new QLabel(u"이 화면은 준비 중입니다."_s, box);
    text->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(box);
    // The stretches above and below keep the three labels together in the vertical middle however
    // tall the window is.
    layout->addStretch();
    layout->addWidget(picture);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addStretch();
    return box;
}

} // namespace

PlaceholderView::PlaceholderView(const QString &caption, const QIcon &icon, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"PlaceholderView"_s);
    setWindowTitle(caption);
    setWindowIcon(icon);
    auto *layout = new QVBoxLayout(this);
    // The notice block is created with this widget as its parent, so it is deleted along with the
    // view.
    layout->addWidget(notice(caption, icon, this));
}

PlaceholderDialog::PlaceholderDialog(const QString &caption, const QIcon &icon, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"PlaceholderDialog"_s);
    setWindowTitle(caption);
    setWindowIcon(icon);
    setModal(true);
    // Gives the dialog a fixed starting size, since its only content is the notice and the close
    // button.
    resize(420, 260);
    auto *buttons = new QDialogButtonBox(this);
    // The button takes the reject role, so clicking it emits rejected, which is connected below to
    // reject; Escape also rejects a QDialog.
    QPushButton *close = buttons->addButton(u"닫 기"_s, QDialogButtonBox::RejectRole);
    close->setObjectName(u"closeButton"_s);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(notice(caption, icon, this));
    layout->addWidget(buttons);
}
