/*
 * Shows the store's toast and lets the user undo what it reports. The bar keeps no toast of its
 * own: refresh reads the store again each time, and the Undo button looks up the toast at the
 * moment of the click. To have a newer toast read out, refresh comes first and announce after it,
 * since the accessible name is set in refresh.
 */
#include "ToastBar.h"

#include "ColorLabel.h"
#include "Fonts.h"
#include "PaintedButton.h"
#include "Painting.h"
#include "PortStore.h"
#include "SymbolView.h"
#include "Theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace TideWarden::Popover {

using namespace Views;

namespace {

// "Undo" in white on a 14 % white rounded fill.
class UndoButton : public PaintedButton
{
public:
    explicit UndoButton(QWidget *parent)
        : PaintedButton(u"Undo"_s, Fonts::ui(12, Fonts::semibold), parent)
    {
        takeTabFocus(6);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return paddedTextSize(QSizeF(20, 8)); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        fillContinuousRect(painter, rect(), 6, Color::white(0.14).resolved());
        painter.setPen(Qt::white);
        Fonts::draw(painter, rect(), Qt::AlignCenter | Qt::TextSingleLine, text(), font());
    }
};

} // namespace

ToastBar::ToastBar(PortStore &store, QWidget *parent)
    : QWidget(parent), m_store(store),
      m_text(new ColorLabel({}, Fonts::ui(12.5), Color::white(), this)),
      m_undo(new UndoButton(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(8);
    row->addWidget(new SymbolView(u"checkmark"_s, 11, Theme::mint, this));
    // The text takes all spare width, which puts Undo at the trailing edge.
    row->addWidget(m_text, 1);
    row->addWidget(m_undo);

    connect(m_undo, &QAbstractButton::clicked, this, [this] {
        // The toast goes first, so a toast that the undo raises is not cleared with it.
        const std::optional<Toast> toast = m_store.toast();
        // `toast` is a copy, so its undo can still be called once the store's toast is gone.
        m_store.setToast(std::nullopt);
        if (toast && toast->undo)
            toast->undo();
    });
    refresh();
}

void ToastBar::refresh()
{
    const std::optional<Toast> &toast = m_store.toast();
    // Without a toast both the text and the accessible name become empty.
    m_text->setText(toast ? toast->text : QString());
    setAccessibleName(m_text->text());
    // Undo shows only for a toast that carries an operation to run.
    m_undo->setVisible(toast && toast->undo);
}

void ToastBar::announce()
{
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

QString ToastBar::text() const
{
    return m_text->text();
}

void ToastBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    fillContinuousRect(painter, rect(), 9, Theme::toastBG.resolved());
}

} // namespace TideWarden::Popover
