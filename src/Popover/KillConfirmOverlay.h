#pragma once

// The modal card that asks before a process is stopped, over a dimmed panel. It names what
// will stop and which ports become free, offers to stop asking for development servers, and
// has the Kill, Force Kill and Cancel buttons. A click on the dimmed area cancels. The texts
// follow the store and the settings while the card is open. Tab and Shift+Tab go round the
// card's controls and never leave it.

#include "Accessibility.h"
#include "PortStore.h"

#include <QWidget>

class QCheckBox;

namespace TideWarden::Views {
class ColorLabel;
}

namespace TideWarden::Popover {

class CardGround;

// To assistive technologies a modal dialog that holds the card's texts and buttons.
class KillConfirmOverlay : public QWidget, public Views::AccessibleControl
{
    Q_OBJECT

public:
    // The card's top edge lies this far below the top of the panel.
    static constexpr int cardTop = 64;
    static constexpr int cardWidth = 272;

    KillConfirmOverlay(PortStore &store, const KillRequest &request, QWidget *parent = nullptr);

    const KillRequest &request() const { return m_request; }
    void setRequest(const KillRequest &request);
    // The card itself, for hosts that need its size.
    QWidget *card() const { return m_card; }
    // The radius of the panel's corners, which the backdrop keeps round.
    void setCornerRadius(qreal radius);
    // The panel height the card needs: the card below its top offset, with a margin under it.
    int requiredHeight() const;
    // The controls Tab goes round, in reading order: the toggle, Kill, Force Kill, Cancel.
    QList<QWidget *> controls() const;
    // The first of them that takes the keyboard now: the toggle, unless it is off for a
    // service, then Kill.
    QWidget *firstControl() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::Dialog; }
    void addAccessibleStates(QAccessible::State &state) const override { state.modal = true; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void updateTexts();
    void placeCard();

    PortStore &m_store;
    KillRequest m_request;
    qreal m_cornerRadius = 0;
    CardGround *m_shadow;
    QWidget *m_card;
    Views::ColorLabel *m_title;
    QWidget *m_description;
    QCheckBox *m_skipToggle;
    QList<QWidget *> m_buttons;
    Views::ColorLabel *m_footnote;
};

} // namespace TideWarden::Popover
