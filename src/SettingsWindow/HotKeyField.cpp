/*
 * Records a keyboard shortcut by filtering the events of the whole application for as long as
 * recording lasts. A click on the face of the field switches recording on or off, and each key
 * press then goes through one decision: cancel, clear, ignore, refuse or accept. Accepting and
 * clearing both leave recording first and then store, show and announce the value, while setCombo
 * only stores and shows it. Every change of state ends in one refresh, which derives the text, the
 * border and the clear button from m_recording and m_combo.
 */
#include "HotKeyField.h"

#include "Fonts.h"
#include "Icons.h"
#include "KeyboardTable.h"
#include "PaintedButton.h"
#include "Painting.h"
#include "Theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace TideWarden::SettingsWindow {

using Views::Color;
namespace Theme = Views::Theme;
namespace Fonts = Views::Fonts;

namespace {

// Holding a modifier arrives as a key press of its own. For Ctrl+K the first press is Key_Control,
// which has to be passed over in silence, and only the second, Key_K with Ctrl held, makes the
// combination.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

// The face of the field: one line of monospaced text on the card colour, with an accent
// border while recording.
class ShortcutButton : public Views::PaintedButton
{
public:
    explicit ShortcutButton(QWidget *parent) : PaintedButton(parent)
    {
        setFont(Fonts::mono(12));
        setCursor(Qt::PointingHandCursor);
        // The button can be reached with Tab, but a click does not move the focus to it.
        setFocusPolicy(Qt::TabFocus);
    }

    void setRecording(bool recording)
    {
        m_recording = recording;
        updateGeometry();
        update();
    }

    // The extra 20 is the 10 left free on either side when the text is painted: a text 60 wide
    // asks for a button of 80 x 24.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 20, 24}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        Views::fillContinuousRect(painter, bounds, 6, Theme::card.resolved());
        Views::strokeContinuousRect(painter, bounds, 6,
                                    (m_recording ? Theme::accent : Color::primary(0.2)).resolved(),
                                    m_recording ? 1.5 : 0.5);
        painter.setPen((m_recording ? Theme::accent : Theme::text).resolved());
        painter.drawText(bounds.adjusted(10, 0, -10, 0), Qt::AlignCenter, text());
    }

private:
    bool m_recording = false;
};

// The filled circle with a cross, in the tertiary label colour.
class ClearButton : public Views::PaintedButton
{
public:
    explicit ClearButton(QWidget *parent) : PaintedButton(parent)
    {
        setFixedSize(16, 16);
        setCursor(Qt::PointingHandCursor);
        setToolTip(u"Clear shortcut"_s);
        setAccessibleName(u"Clear shortcut"_s);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Views::Icons::paint(painter, u"xmark.circle.fill"_s, QRectF(rect()).center(), 13,
                            Color::primary(isHovering() ? 0.45 : 0.3).resolved());
    }
};

} // namespace

HotKeyField::HotKeyField(QWidget *parent)
    : QWidget(parent), m_button(new ShortcutButton(this)), m_clear(new ClearButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_button);
    layout->addWidget(m_clear);
    // Mouse events pass the filter, so a second click reaches the button while recording and ends
    // it with the old shortcut kept.
    connect(m_button, &QAbstractButton::clicked, this, [this] { m_recording ? stop() : start(); });
    connect(m_clear, &QAbstractButton::clicked, this, [this] { edit(std::nullopt); });
    refresh();
}

HotKeyField::~HotKeyField()
{
    // The filter is installed on the application, which outlives this field, so it is taken off if
    // the field goes away in the middle of a recording.
    if (m_recording)
        qApp->removeEventFilter(this);
}

void HotKeyField::setCombo(std::optional<HotKeyCombo> combo)
{
    // A value that arrives during recording is stored, but the prompt stays until recording ends.
    m_combo = combo;
    refresh();
}

void HotKeyField::start()
{
    if (m_recording)
        return;
    m_recording = true;
    qApp->installEventFilter(this);
    refresh();
}

void HotKeyField::stop()
{
    if (m_recording)
        qApp->removeEventFilter(this);
    m_recording = false;
    refresh();
}

void HotKeyField::edit(std::optional<HotKeyCombo> combo)
{
    // The value is in place before the signal goes out, so a slot that calls combo() already gets
    // the new one.
    m_combo = combo;
    refresh();
    emit comboEdited(combo);
}

void HotKeyField::refresh()
{
    // The cast holds because the constructor sets m_button to a ShortcutButton and nothing here
    // replaces it.
    auto *button = static_cast<ShortcutButton *>(m_button);
    button->setRecording(m_recording);
    if (m_recording)
        button->setText(u"Press shortcut…"_s);
    else
        button->setText(m_combo ? m_combo->display() : u"Not set"_s);
    button->setAccessibleName(button->text());
    m_clear->setVisible(m_combo && !m_recording);
}

// Installed on the application while recording: the recorder answers every shortcut
// override so that no window shortcut fires, and takes every key press and release.
bool HotKeyField::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Accepting the override tells Qt to deliver the key as an ordinary press, which then
        // arrives in the next case.
        event->accept();
        return true;
    case QEvent::KeyPress:
        handleKey(*static_cast<QKeyEvent *>(event));
        return true;
    // Releases are swallowed too, so that no control gets the release of a key whose press it
    // never saw.
    case QEvent::KeyRelease:
        return true;
    default:
        return false;
    }
}

void HotKeyField::handleKey(const QKeyEvent &event)
{
    const int key = event.key();
    // Escape, Backspace and Delete are tested before the modifiers are looked at, so
    // Ctrl+Backspace clears the shortcut as well and none of the three can be recorded.
    if (key == Qt::Key_Escape) {
        stop();
        return;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        stop();
        edit(std::nullopt);
        return;
    }
    if (isModifierKey(key))
        return;
    const quint32 mask = Platform::Keyboard::carbonModifiers(event.modifiers());
    const auto code = Platform::Keyboard::macKeyCode(key, event.modifiers());
    // Both parts are required: K alone has a mask of 0, and a key without a code in the table
    // cannot be stored. Either case rings and returns without stop, so the next press gets another
    // try.
    if (mask == 0 || !code) {
        bell();
        return;
    }
    // Recording ends before the edit, so listeners to comboEdited find isRecording false and
    // normal key handling restored.
    stop();
    edit(HotKeyCombo{*code, mask});
}

void HotKeyField::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A field left recording while hidden would go on taking the application's keys with nothing
    // on screen to show it. Without a recording this only refreshes.
    stop();
}

} // namespace TideWarden::SettingsWindow
