#pragma once

// Binds the controls of one tab to fields of the settings document. A control writes its
// field from the signal of the user's own action only (clicked, activated, segmentClicked),
// one write and one save, and only when the value changes; every settings change, from the
// tab or from elsewhere, sets the controls again in place. Setting a control emits none of
// those signals, so nothing loops back, and no widget is rebuilt, so focus and caret stay.

#include "AppSettings.h"
#include "SettingsForms.h"
#include "SettingsRows.h"

#include <functional>

namespace TideWarden::SettingsWindow {

class SettingsBinder
{
public:
    // Refreshes while `owner` lives.
    SettingsBinder(AppSettings *settings, QObject *owner);

    AppSettings *settings() const { return m_settings; }
    const SettingsData &data() const { return m_settings->data(); }

    // Writes `value` into `field`, one write and one save, unless it holds that already.
    template <typename T> void write(T SettingsData::*field, const T &value)
    {
        if (m_settings->data().*field == value)
            return;
        m_settings->update([&](SettingsData &data) { data.*field = value; });
    }

    // Runs `apply` with the current document now and after every change.
    void follow(std::function<void(const SettingsData &)> apply);

    void toggle(SwitchButton *toggle, bool SettingsData::*field);

    template <typename T>
    void picker(QComboBox *picker, T SettingsData::*field, const QList<Forms::Option<T>> &options)
    {
        for (const auto &option : options)
            picker->addItem(option.title);
        QObject::connect(picker, &QComboBox::activated, picker, [this, field, options](int index) {
            if (index >= 0 && index < options.size())
                write(field, options[index].value);
        });
        follow([picker, field, options](const SettingsData &data) {
            picker->setCurrentIndex(indexOf(options, data.*field));
        });
    }

    template <typename T>
    void segments(SegmentedControl *control, T SettingsData::*field,
                  const QList<Forms::Option<T>> &options)
    {
        QObject::connect(control, &SegmentedControl::segmentClicked, control,
                         [this, field, options](int index) {
                             if (index >= 0 && index < options.size())
                                 write(field, options[index].value);
                         });
        follow([control, field, options](const SettingsData &data) {
            control->setCurrentIndex(indexOf(options, data.*field));
        });
    }

    // The position of `value` among `options`, -1 when none has it.
    template <typename T> static int indexOf(const QList<Forms::Option<T>> &options, const T &value)
    {
        for (qsizetype i = 0; i < options.size(); ++i) {
            if (options[i].value == value)
                return int(i);
        }
        return -1;
    }

    // The titles of `options`, in order.
    template <typename T> static QStringList titles(const QList<Forms::Option<T>> &options)
    {
        QStringList result;
        for (const auto &option : options)
            result.append(option.title);
        return result;
    }

private:
    AppSettings *m_settings;
    QObject *m_owner;
};

} // namespace TideWarden::SettingsWindow
