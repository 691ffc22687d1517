/*
 * Builds a grid of checkable tool buttons, five to a row, held in one exclusive button group whose
 * id is the tab index. Clicks and toggles both go through setCurrentIndex, which keeps m_current
 * and emits currentChanged only when the index really changes. setTabs rebuilds the buttons and
 * clears the current index without a signal.
 */
#include "catalog/ProductTabsWidget.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QToolButton>

ProductTabsWidget::ProductTabsWidget(QWidget *parent)
    : QWidget(parent), m_layout(new QGridLayout(this)), m_group(new QButtonGroup(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(1);
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { setCurrentIndex(id); });
    // assistive technology toggles a tab without clicking it
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            setCurrentIndex(id);
    });
}

void ProductTabsWidget::setTabs(const QStringList &captions)
{
    for (QAbstractButton *button : m_group->buttons()) {
        m_group->removeButton(button);
        delete button;
    }
    m_current = -1;
    for (int i = 0; i < captions.size(); ++i) {
        auto *button = new QToolButton(this);
        button->setText(captions[i]);
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // reachable with Tab; Space chooses, the arrow keys move between the tabs
        button->setFocusPolicy(Qt::StrongFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setObjectName(QStringLiteral("productTab%1").arg(i));
        m_group->addButton(button, i);
        // Index 7 lands in row 1, column 2.
        m_layout->addWidget(button, i / TabsPerRow, i % TabsPerRow);
        button->show();  // at once, not on a later turn: it can take the focus right away
    }
}

int ProductTabsWidget::count() const
{
    return int(m_group->buttons().size());
}

int ProductTabsWidget::rowCount() const
{
    return (count() + TabsPerRow - 1) / TabsPerRow;
}

QString ProductTabsWidget::tabText(int index) const
{
    QAbstractButton *button = m_group->button(index);
    return button ? button->text() : QString();
}

void ProductTabsWidget::setCurrentIndex(int index)
{
    QAbstractButton *button = m_group->button(index);
    if (!button)
        return;
    // Checking an unchecked button emits idToggled, which re-enters this method before m_current
    // changes. That inner call stores the index and emits, so the outer call then finds it equal
    // and returns, and currentChanged fires once.
    button->setChecked(true);
    if (index == m_current)
        return;
    m_current = index;
    emit currentChanged(index);
}
