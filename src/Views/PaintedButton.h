#pragma once

// The base of every button that paints itself. A subclass draws its face in paintEvent and
// gives its size; the base keeps what they all share: whether the pointer is over the
// button, the action a click runs, the title, which is the button's text and its
// accessible name, and for a button that Tab reaches the focus ring over its face. The
// button is never laid out smaller than its size hint.

#include <QAbstractButton>

#include <functional>
#include <optional>

namespace TideWarden::Views {

class Hover;

class PaintedButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit PaintedButton(QWidget *parent = nullptr);
    // Shows `title` in `font`. A subclass that is also an AccessibleControl takes the first
    // constructor and sets its title in its own: a title set here is announced while the
    // button is still a plain one, and that description would stay.
    PaintedButton(const QString &title, const QFont &font, QWidget *parent = nullptr);

    bool isHovering() const;
    // Runs on every click.
    void setAction(std::function<void()> action) { m_action = std::move(action); }

    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The text and the accessible name.
    void setTitle(const QString &title);
    // The title's extent in the button's font, grown by `extra` and rounded up.
    QSize paddedTextSize(QSizeF extra) const;
    // Makes the button a stop of the Tab chain (a click leaves the keyboard where it was)
    // that, while it has the keyboard, draws the focus ring along its edge, rounded by
    // `radius` as its face is.
    void takeTabFocus(qreal radius);

    bool event(QEvent *event) override;

private:
    std::function<void()> m_action;
    Hover *m_hover;
    std::optional<qreal> m_ringRadius;
};

} // namespace TideWarden::Views
