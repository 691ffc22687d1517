#pragma once

#include <QWidget>

class QButtonGroup;
class QGridLayout;

// The product group tabs, five to a row: checkable buttons of one exclusive group, chosen with
// the mouse, the keyboard (Tab to reach, Space to choose, arrow keys to move) or assistive
// technology (its press or toggle action).
class ProductTabsWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int TabsPerRow = 5;

    explicit ProductTabsWidget(QWidget *parent = nullptr);

    void setTabs(const QStringList &captions);
    int count() const;
    int rowCount() const;
    int currentIndex() const { return m_current; }
    QString tabText(int index) const;
    // Selects a tab; currentChanged follows when it differs from the current one.
    void setCurrentIndex(int index);

signals:
    void currentChanged(int index);

private:
    QGridLayout *m_layout;
    QButtonGroup *m_group;
    int m_current = -1;
};
