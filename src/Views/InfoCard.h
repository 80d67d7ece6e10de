#pragma once

// A card: its children stacked without spacing on Theme::card, rounded 10, with a hairline
// border.

#include "RoundedFill.h"

#include <QList>

class QVBoxLayout;

namespace TideWarden::Views {

class InfoCard : public RoundedFill
{
    Q_OBJECT

public:
    static constexpr qreal radius = 10;

    explicit InfoCard(const QList<QWidget *> &content = {}, QWidget *parent = nullptr);

    void addWidget(QWidget *widget);
    QVBoxLayout *contentLayout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout;
};

} // namespace TideWarden::Views
