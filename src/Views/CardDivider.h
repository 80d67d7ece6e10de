#pragma once

// The hairline between two rows of a card, as wide as the card.

#include <QWidget>

namespace TideWarden::Views {

class CardDivider : public QWidget
{
    Q_OBJECT

public:
    explicit CardDivider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace TideWarden::Views
