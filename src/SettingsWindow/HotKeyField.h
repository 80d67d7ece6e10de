#pragma once

// The recorder of the global shortcut. It shows the stored combination; a click starts
// recording, and then the next key pressed with Ctrl, Alt, Shift or Super held becomes the
// new combination. While it records it takes every key press of the application before any
// shortcut or other control sees it: Escape cancels, Backspace or Delete clears the
// shortcut, and a key without a modifier rings the desktop's bell and keeps recording.

#include "SettingsTypes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

#include <functional>
#include <optional>

namespace TideWarden::SettingsWindow {

class HotKeyField : public QWidget
{
    Q_OBJECT

public:
    explicit HotKeyField(QWidget *parent = nullptr);
    ~HotKeyField() override;

    // Shows `combo`; emits nothing.
    void setCombo(std::optional<HotKeyCombo> combo);
    std::optional<HotKeyCombo> combo() const { return m_combo; }
    bool isRecording() const { return m_recording; }

    QAbstractButton *shortcutButton() const { return m_button; }
    // Rings for a key pressed without a modifier; the desktop's bell unless replaced.
    std::function<void()> bell = &QApplication::beep;
    QAbstractButton *clearButton() const { return m_clear; }

signals:
    // The user recorded or cleared the shortcut; absent when cleared.
    void comboEdited(std::optional<HotKeyCombo> combo);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void start();
    void stop();
    void handleKey(const QKeyEvent &event);
    void edit(std::optional<HotKeyCombo> combo);
    void refresh();

    QAbstractButton *m_button;
    QAbstractButton *m_clear;
    std::optional<HotKeyCombo> m_combo;
    bool m_recording = false;
};

} // namespace TideWarden::SettingsWindow
